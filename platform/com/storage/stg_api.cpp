// Opening and creating compound files.
#include "com_internal.h"
#include "storage/cfb_format.h"
#include "storage/elements.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace kvcom::storage;

namespace {
// Flags whose meaning this implementation does not offer (conversion of a
// plain file, deletion on release) are refused rather than ignored.
constexpr DWORD kUnsupported = STGM_CONVERT | STGM_DELETEONRELEASE;
} // namespace

extern "C" HRESULT WINAPI StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD, IStorage** stg) {
    // *stg is cleared before any other check, so every failure leaves it null.
    if (!stg) return STG_E_INVALIDPOINTER;
    *stg = nullptr;
    if (!name || !*name) return STG_E_INVALIDNAME; // no unnamed temporary files
    // Read-only creation is refused, because creating writes the empty file at once.
    if (!isValidAccess(mode) || !isValidShare(mode) || (mode & kUnsupported) ||
        (mode & 3) == STGM_READ)
        return STG_E_INVALIDFLAG;
    try {
        std::shared_ptr<Document> doc;
        HRESULT hr = Document::create(kvcom::narrow(name), mode, doc);
        if (FAILED(hr)) return hr;
        *stg = newStorage(std::move(doc), nullptr, mode);
    } catch (const std::bad_alloc&) {
    }
    // A bad_alloc, or a null result from newStorage, leaves *stg null and becomes
    // STG_E_INSUFFICIENTMEMORY. The Document built before that is released with its empty file
    // already written.
    return *stg ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

extern "C" HRESULT WINAPI StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode,
                                         SNB exclude, DWORD, IStorage** stg) {
    if (!stg) return STG_E_INVALIDPOINTER;
    *stg = nullptr;
    if (priority || exclude) return STG_E_INVALIDPARAMETER; // neither is supported
    if (!name || !*name) return STG_E_INVALIDNAME;
    // STGM_CREATE is refused, since opening never replaces the file.
    if (!isValidAccess(mode) || !isValidShare(mode) || (mode & (kUnsupported | STGM_CREATE)))
        return STG_E_INVALIDFLAG;
    try {
        std::shared_ptr<Document> doc;
        HRESULT hr = Document::open(kvcom::narrow(name), mode, doc);
        if (FAILED(hr)) return hr;
        *stg = newStorage(std::move(doc), nullptr, mode);
    } catch (const std::bad_alloc&) {
    }
    return *stg ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

extern "C" HRESULT WINAPI StgIsStorageFile(const WCHAR* name) {
    if (!name) return STG_E_INVALIDNAME;
    int fd = open(kvcom::narrow(name).c_str(), O_RDONLY | O_CLOEXEC);
    // Any open error other than a missing file is reported as access denied.
    if (fd < 0) return errno == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    uint8_t header[kHeaderSize];
    ssize_t got = pread(fd, header, sizeof header, 0);
    close(fd);
    // Only one header's worth of bytes is read, and a shorter file is checked at its real length.
    // An empty file gives got 0 and so S_FALSE.
    return got > 0 && hasCompoundFileSignature(header, size_t(got)) ? S_OK : S_FALSE;
}
