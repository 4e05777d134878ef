// Named shared memory on files in a private folder, mapped with mmap.
//
// Naming: the caller's name is escaped into a file name in this user's
// folder of named objects: "kelvane-shm" in $XDG_RUNTIME_DIR (a tmpfs only
// its user can enter), else /dev/shm/kelvane-<uid>. A folder that is not a
// directory of ours with mode 0700 is refused, so no other user can create,
// replace or read names in it; a symbolic link or anything but a regular
// file of ours under a name is refused too.
//
// Lifetime follows Windows: an object ceases to exist when the last handle
// and the last view in any process are gone. Every holder keeps a shared
// flock() on its descriptor; whoever drops the last reference in a process
// tries for an exclusive lock, and gets it only when no other process holds
// the object, in which case it unlinks the name. A crashed process loses its
// locks with it: an opener that gets the exclusive lock on what it found
// knows nobody holds it and removes it, so it starts afresh, zero-filled.
// A creator sizes and locks its object before giving it a name (O_TMPFILE,
// then linkat), so nobody sees it half made.
#include "handle_table.h"
#include "text_codec.h"
#include "win32/debug.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using kvwin32::KernelObject;

struct SharedMemory : KernelObject {
    int fd = -1;
    uint64_t size = 0;
    std::string path; // empty for an unnamed mapping
    bool writable = false;
    ~SharedMemory() override;
};

struct View {
    size_t length;
    std::shared_ptr<SharedMemory> object;
};

std::mutex viewLock;
std::map<uintptr_t, View> views;

// A directory of ours that nobody else can enter or write into.
bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// This user's folder of named objects, made on first use; "" when it cannot
// be made or someone else has planted something under its name.
std::string objectFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = runtime && runtime[0] == '/' && isPrivateFolder(runtime)
                             ? std::string(runtime) + "/kelvane-shm"
                             : "/dev/shm/kelvane-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (isPrivateFolder(folder)) return folder;
    OutputDebugStringA(("kelvane: " + folder +
                        " is not a private folder of this user; named objects are refused\n")
                           .c_str());
    return {};
}

// Escapes every byte outside [A-Za-z0-9._-] as %XX; returns "" when the
// result is longer than the platform takes.
std::string escapedName(const char* name) {
    std::string result;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        bool plain = (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') ||
                     (*p >= '0' && *p <= '9') || *p == '.' || *p == '_' || *p == '-';
        if (plain) {
            result += static_cast<char>(*p);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", *p);
            result += escaped;
        }
        if (result.size() > NAME_MAX) return {};
    }
    // "." and ".." are the folder's own entries, not names of objects.
    return result == "." || result == ".." ? "%2E" + result.substr(1) : result;
}

struct ObjectPath {
    std::string path; // empty on failure
    DWORD error = ERROR_SUCCESS;
};

ObjectPath objectPathFor(const char* name) {
    std::string escaped = name && *name ? escapedName(name) : std::string();
    if (escaped.empty())
        return {
            {},
            static_cast<DWORD>(name && *name ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME)};
    std::string folder = objectFolder();
    if (folder.empty()) return {{}, ERROR_ACCESS_DENIED};
    return {folder + "/" + escaped, ERROR_SUCCESS};
}

DWORD errorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_NAME;
    case ELOOP: // a symbolic link under the name: as for an object of another kind
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `path` still refers to the object open on `fd` (it may have been
// unlinked, and perhaps re-created, by a closer in another process).
bool nameStillRefersTo(int fd, const std::string& path) {
    struct stat ours {
    }, current{};
    return fstat(fd, &ours) == 0 && lstat(path.c_str(), &current) == 0 && sameFile(ours, current);
}

// Takes the holder's shared lock. File systems without flock() support just
// never unlink automatically.
bool holdShared(int fd) {
    while (flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) return errno == EINVAL || errno == ENOTSUP;
    }
    return true;
}

struct Acquired {
    int fd = -1;
    bool created = false;
    DWORD error = ERROR_SUCCESS;
};

Acquired fail(int fd, DWORD error) {
    if (fd >= 0) close(fd);
    return {-1, false, error};
}

// A new zero-filled object of `size` bytes with no name yet, held.
Acquired createHeld(const char* folder, uint64_t size) {
    int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return fail(-1, errorFromErrno(errno));
    // The umask must not take the owner's access away.
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || !holdShared(fd))
        return fail(fd, errorFromErrno(errno));
    return {fd, true, ERROR_SUCCESS};
}

// Creates the object under `path`, atomically: false with EEXIST when the
// name is taken.
bool giveName(int fd, const std::string& path) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Opens (and, when `createSize` is non-zero, creates) the named object and
// registers this descriptor as a holder.
Acquired acquire(const std::string& path, bool writable, uint64_t createSize) {
    const std::string folder = path.substr(0, path.rfind('/'));
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (createSize) {
            Acquired made = createHeld(folder.c_str(), createSize);
            if (made.fd < 0) return made;
            if (giveName(made.fd, path)) return made;
            int error = errno;
            close(made.fd);
            if (error != EEXIST) return fail(-1, errorFromErrno(error));
        }
        int fd = open(path.c_str(),
                      (writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && createSize) continue;
        if (fd < 0) return fail(-1, errorFromErrno(errno));
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(fd, ERROR_INVALID_HANDLE);
        if (st.st_uid != geteuid()) return fail(fd, ERROR_ACCESS_DENIED);
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: the leftover of a crashed process.
            if (nameStillRefersTo(fd, path)) unlink(path.c_str());
            close(fd);
            if (!createSize) return fail(-1, ERROR_FILE_NOT_FOUND);
            continue;
        }
        if (!holdShared(fd)) return fail(fd, errorFromErrno(errno));
        if (!nameStillRefersTo(fd, path)) {
            close(fd);
            continue;
        }
        return {fd, false, ERROR_SUCCESS};
    }
    return fail(-1, ERROR_NOT_ENOUGH_MEMORY);
}

SharedMemory::~SharedMemory() {
    if (fd < 0) return;
    if (!path.empty() && flock(fd, LOCK_EX | LOCK_NB) == 0 && nameStillRefersTo(fd, path))
        unlink(path.c_str());
    close(fd);
}

// Unnamed mappings are private to the process: only our descriptor keeps
// the memory.
Acquired createPrivate(uint64_t size) {
    int fd = memfd_create("kelvane-mapping", MFD_CLOEXEC);
    if (fd < 0) return fail(-1, errorFromErrno(errno));
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(fd, errorFromErrno(errno));
    return {fd, true, ERROR_SUCCESS};
}

HANDLE publish(Acquired got, std::string path, bool writable) {
    auto object = std::make_shared<SharedMemory>();
    object->fd = got.fd;
    object->path = std::move(path);
    object->writable = writable;
    struct stat st {};
    fstat(got.fd, &st);
    object->size = st.st_size;
    HANDLE handle = kvwin32::insertHandle(std::move(object));
    SetLastError(got.created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return handle;
}

HANDLE failWith(DWORD error) {
    SetLastError(error);
    return nullptr;
}
} // namespace

extern "C" HANDLE WINAPI CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect,
                                            DWORD maxSizeHigh, DWORD maxSizeLow, LPCSTR name) {
    // Only paging-file-backed mappings exist here: there are no file handles.
    if (file != INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
    DWORD pageAccess = protect & 0xFF;
    if (pageAccess != PAGE_READWRITE && pageAccess != PAGE_READONLY)
        return failWith(ERROR_INVALID_PARAMETER);
    uint64_t size = (static_cast<uint64_t>(maxSizeHigh) << 32) | maxSizeLow;
    if (size == 0 || size > static_cast<uint64_t>(LLONG_MAX))
        return failWith(ERROR_INVALID_PARAMETER);
    bool writable = pageAccess == PAGE_READWRITE;
    if (!name || !*name) {
        Acquired got = createPrivate(size);
        return got.fd < 0 ? failWith(got.error) : publish(got, {}, writable);
    }
    ObjectPath object = objectPathFor(name);
    if (object.path.empty()) return failWith(object.error);
    Acquired got = acquire(object.path, true, size);
    return got.fd < 0 ? failWith(got.error) : publish(got, std::move(object.path), writable);
}

extern "C" HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
    if (!name || !*name) return failWith(ERROR_INVALID_PARAMETER);
    ObjectPath object = objectPathFor(name);
    if (object.path.empty()) return failWith(object.error);
    bool writable = (access & FILE_MAP_WRITE) != 0;
    Acquired got = acquire(object.path, writable, 0);
    if (got.fd < 0) return failWith(got.error);
    HANDLE handle = publish(got, std::move(object.path), writable);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

extern "C" LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh,
                                       DWORD offsetLow, SIZE_T bytes) {
    auto object = kvwin32::lookupHandleAs<SharedMemory>(mapping);
    if (!object) return nullptr;
    bool write = (access & FILE_MAP_WRITE) != 0;
    if (write && !object->writable) return failWith(ERROR_ACCESS_DENIED);
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) != 0)
        return failWith(ERROR_INVALID_PARAMETER);
    if (offset >= object->size || bytes > object->size - offset)
        return failWith(ERROR_ACCESS_DENIED);
    size_t length = bytes ? bytes : object->size - offset;
    void* base = mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, object->fd,
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) return failWith(ERROR_NOT_ENOUGH_MEMORY);
    std::lock_guard guard(viewLock);
    views.emplace(reinterpret_cast<uintptr_t>(base), View{length, std::move(object)});
    return base;
}

// As on Windows, any address inside a view unmaps that view.
extern "C" BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
    std::shared_ptr<SharedMemory> released;
    {
        std::lock_guard guard(viewLock);
        auto address = reinterpret_cast<uintptr_t>(base);
        auto it = views.upper_bound(address);
        if (it == views.begin() || address >= std::prev(it)->first + std::prev(it)->second.length) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        --it;
        munmap(reinterpret_cast<void*>(it->first), it->second.length);
        released = std::move(it->second.object);
        views.erase(it);
    }
    return TRUE;
}

extern "C" BOOL KvUnlinkSharedMemory(LPCSTR name) {
    ObjectPath object = objectPathFor(name);
    if (object.path.empty()) {
        SetLastError(object.error);
        return FALSE;
    }
    if (unlink(object.path.c_str()) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD KvSharedMemoryObjectName(LPCSTR name, LPSTR buffer, DWORD size) {
    ObjectPath object = objectPathFor(name);
    if (object.path.empty() || !buffer || size <= object.path.size()) {
        SetLastError(object.path.empty() ? object.error : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, object.path.c_str(), object.path.size() + 1);
    return static_cast<DWORD>(object.path.size());
}

extern "C" HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                            DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name) {
    std::string narrow = name ? kvwin32::wideToAnsi(name) : std::string();
    return CreateFileMappingA(file, sa, protect, maxSizeHigh, maxSizeLow,
                              name ? narrow.c_str() : nullptr);
}

extern "C" HANDLE WINAPI OpenFileMappingW(DWORD access, BOOL inherit, LPCWSTR name) {
    std::string narrow = name ? kvwin32::wideToAnsi(name) : std::string();
    return OpenFileMappingA(access, inherit, name ? narrow.c_str() : nullptr);
}
