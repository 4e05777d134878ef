/*
 * Ties one compound file on disk to its in-memory tree. create and open take a whole-file lock
 * that matches the share mode before building a Document. create writes an empty compound file at
 * once, while open parses the existing bytes with readCompoundFile. commit serialises the tree
 * with writeCompoundFile and swaps in a new file, and the destructor does the same for unsaved
 * direct-mode changes. revert reloads the file and detaches the old tree, so interfaces still on
 * it report STG_E_REVERTED.
 */
#include "storage/document.h"
#include "com_internal.h"
#include "storage/cfb_format.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvcom::storage {
namespace {

// Any error not listed maps to the caller's fallback.
HRESULT fromErrno(int error, HRESULT fallback) {
    switch (error) {
    case ENOENT:
        return STG_E_FILENOTFOUND;
    case ENOTDIR:
        return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return STG_E_ACCESSDENIED;
    case EEXIST:
        return STG_E_FILEALREADYEXISTS;
    case ENOSPC:
    case EDQUOT:
        return STG_E_MEDIUMFULL;
    case EMFILE:
    case ENFILE:
        return STG_E_TOOMANYOPENFILES;
    case ENAMETOOLONG:
        return STG_E_INVALIDNAME;
    default:
        return fallback;
    }
}

// Sharing across opens (in this process or another) through a whole-file
// lock: writers and exclusive opens lock exclusively, readers that let
// others in share the lock.
HRESULT lockFile(int fd, DWORD mode) {
    // Any write access, or denying reads to others, takes the exclusive lock. Read-only opens that
    // allow reading share it. LOCK_NB makes a conflicting open fail at once instead of waiting.
    // Example: two read, deny-write opens both hold shared locks, so a third open for writing is
    // refused.
    const DWORD share = mode & 0x70;
    const bool exclusive =
        (mode & 3) != STGM_READ || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
    return flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 ? S_OK : STG_E_SHAREVIOLATION;
}

std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    // If the path cannot be resolved, the given one is kept. Resolving it makes the later temp
    // file and rename act on the real file, not on a symbolic link to it.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Short writes carry on from where they stopped. A write that returns 0 counts as failure,
        // so the loop cannot spin.
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

bool isValidAccess(DWORD mode) {
    // Only the value 3 of the access field is refused.
    return (mode & 3) != 3;
}

bool isValidShare(DWORD mode) {
    const DWORD share = mode & 0x70;
    // A share field of 0 is accepted along with the named modes.
    return share == 0 || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE ||
           share == STGM_SHARE_DENY_READ || share == STGM_SHARE_DENY_NONE;
}

Document::Document(int fd, std::string path, DWORD mode)
    : fd_(fd), path_(std::move(path)), mode_(mode) {}

Document::~Document() {
    // Transacted changes that were never committed are dropped. A failed direct-mode write can
    // only go to the debug output, since nothing is returned from here.
    if (dirty_ && !(mode_ & STGM_TRANSACTED) && FAILED(commit()))
        OutputDebugStringA(("kvcom: changes to " + path_ + " could not be written\n").c_str());
    close(fd_);
}

HRESULT Document::create(const std::string& path, DWORD mode, std::shared_ptr<Document>& out) {
    // Without STGM_CREATE, O_EXCL makes an existing file fail with EEXIST, which maps to
    // STG_E_FILEALREADYEXISTS.
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | ((mode & STGM_CREATE) ? 0 : O_EXCL);
    int fd = ::open(path.c_str(), flags, 0666);
    // ENOENT here means a directory on the path is missing, so it maps to STG_E_PATHNOTFOUND.
    if (fd < 0) return errno == ENOENT ? STG_E_PATHNOTFOUND : fromErrno(errno, STG_E_ACCESSDENIED);
    // The lock is taken before anything is written, so a file held by another open is left as it
    // was.
    HRESULT hr = lockFile(fd, mode);
    if (FAILED(hr)) {
        close(fd);
        return hr;
    }
    std::shared_ptr<Document> doc(new (std::nothrow) Document(fd, canonical(path), mode));
    if (!doc) {
        close(fd);
        return STG_E_INSUFFICIENTMEMORY;
    }
    doc->root_ = std::make_shared<Entry>();
    doc->root_->isStorage = true;
    // The file holds an empty compound file from the start, in either mode;
    // whatever it held before is gone.
    doc->dirty_ = true;
    // The commit needs write access, and StgCreateDocfile refuses read-only modes before reaching
    // here.
    if (FAILED(hr = doc->commit())) {
        doc->dirty_ = false; // nothing to retry when the object goes
        return hr;
    }
    out = std::move(doc);
    return S_OK;
}

HRESULT Document::open(const std::string& path, DWORD mode, std::shared_ptr<Document>& out) {
    // Read-only modes open the file read-only, and flock still works on such a descriptor.
    int fd = ::open(path.c_str(), ((mode & 3) == STGM_READ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno, STG_E_ACCESSDENIED);
    struct stat st {};
    // Directories and other non-regular files are refused before any lock or read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return STG_E_ACCESSDENIED;
    }
    HRESULT hr = lockFile(fd, mode);
    if (FAILED(hr)) {
        close(fd);
        return hr;
    }
    std::shared_ptr<Document> doc(new (std::nothrow) Document(fd, canonical(path), mode));
    if (!doc) {
        close(fd);
        return STG_E_INSUFFICIENTMEMORY;
    }
    // On failure doc is destroyed with dirty_ still false, so its destructor only closes the
    // descriptor.
    if (FAILED(hr = doc->load())) return hr;
    out = std::move(doc);
    return S_OK;
}

HRESULT Document::load() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) return STG_E_READFAULT;
    std::vector<uint8_t> image(size_t(st.st_size));
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = pread(fd_, image.data() + done, image.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return STG_E_READFAULT;
        if (n == 0) break; // the file shrank under us: read what is there
        done += size_t(n);
    }
    // Parsing gets only the bytes actually read.
    image.resize(done);
    std::shared_ptr<Entry> root;
    HRESULT hr = readCompoundFile(image, root);
    // root_ is replaced only after a successful parse, so a failed load, as in revert, keeps the
    // current tree.
    if (FAILED(hr)) return hr;
    root_ = std::move(root);
    dirty_ = false;
    return S_OK;
}

// The new contents go to a temporary file beside the old one, which then
// takes its place: a failure or crash half-way leaves the old file whole.
HRESULT Document::replaceFile(const std::vector<uint8_t>& image) {
    std::string temp = path_ + ".XXXXXX";
    // mkstemp fills in the XXXXXX and creates the file with owner-only permissions, hence the
    // fchmod to the old file's mode below.
    int fd = mkstemp(temp.data());
    if (fd < 0) return fromErrno(errno, STG_E_CANTSAVE);
    struct stat st {};
    const bool written = fstat(fd_, &st) == 0 && fchmod(fd, st.st_mode & 07777) == 0 &&
                         writeAll(fd, image) && fsync(fd) == 0;
    // The errno of a failed write step is saved here, before rename or the cleanup calls can
    // change it.
    const int error = errno;
    if (!written || rename(temp.c_str(), path_.c_str()) != 0) {
        HRESULT hr = fromErrno(written ? errno : error, STG_E_WRITEFAULT);
        unlink(temp.c_str());
        close(fd);
        return hr;
    }
    // Nobody else knows the new file yet, so its lock cannot be contended.
    flock(fd, LOCK_EX);
    // Closing the old descriptor drops the lock on the replaced file. From here on the lock is
    // held on the new one.
    close(fd_);
    fd_ = fd;
    return S_OK;
}

HRESULT Document::commit() {
    if (!dirty_) return S_OK;
    if (!writable()) return STG_E_ACCESSDENIED;
    try {
        // dirty_ stays set on failure, so a later commit, or the destructor in direct mode, tries
        // again.
        HRESULT hr = replaceFile(writeCompoundFile(*root_));
        if (SUCCEEDED(hr)) dirty_ = false;
        return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT Document::revert() {
    // Direct-mode changes are kept, not undone.
    if (!(mode_ & STGM_TRANSACTED) || !dirty_) return S_OK;
    std::shared_ptr<Entry> old = root_;
    HRESULT hr = load();
    // The old tree is detached only once the reload worked. Root storages follow root_ to the new
    // tree, while interfaces on old entries answer STG_E_REVERTED.
    if (SUCCEEDED(hr)) old->detachTree();
    return hr;
}

} // namespace kvcom::storage
