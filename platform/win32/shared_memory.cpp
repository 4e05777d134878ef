// Named shared memory on POSIX shm_open + mmap.
//
// Naming: the caller's name is escaped into "/kelvane-<uid>-<name>", so each
// user has a namespace of its own; objects are created with mode 0600 and an
// object found under our name but owned by someone else is refused.
//
// Lifetime follows Windows: an object ceases to exist when the last handle
// and the last view in any process are gone. Every holder keeps a shared
// flock() on its descriptor; whoever drops the last reference in a process
// tries for an exclusive lock, and gets it only when no other process holds
// the object, in which case it unlinks the name. A crashed process loses its
// locks with it, so its leftovers are removed by the next holder that closes.
#include "handle_table.h"
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using kvwin32::KernelObject;

struct SharedMemory : KernelObject {
    int fd = -1;
    uint64_t size = 0;
    std::string posixName; // empty for an unnamed mapping
    bool writable = false;
    ~SharedMemory() override;
};

struct View {
    size_t length;
    std::shared_ptr<SharedMemory> object;
};

std::mutex viewLock;
std::map<uintptr_t, View> views;

// Escapes every byte outside [A-Za-z0-9._-] as %XX; returns "" when the
// result is longer than the platform takes.
std::string posixNameFor(const char* name) {
    std::string result = "/kelvane-" + std::to_string(geteuid()) + "-";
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
    return result;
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
    default:
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when `name` still refers to the object open on `fd` (it may have been
// unlinked, and perhaps re-created, by a closer in another process).
bool nameStillRefersTo(int fd, const std::string& name) {
    struct stat ours {
    }, current{};
    int check = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (check < 0) return false;
    bool same = fstat(fd, &ours) == 0 && fstat(check, &current) == 0 && sameFile(ours, current);
    close(check);
    return same;
}

// Takes the holder's shared lock. File systems without flock() support just
// never unlink automatically.
bool holdShared(int fd) {
    while (flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) return errno == EINVAL || errno == ENOTSUP;
    }
    return true;
}

// A creator makes the object and sizes it only after holding it, so an opener
// can see a zero-sized object for a moment: wait for the size to appear.
uint64_t settledSize(int fd) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        struct stat st {};
        if (fstat(fd, &st) != 0) return 0;
        if (st.st_size > 0 || std::chrono::steady_clock::now() > deadline) return st.st_size;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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

// Opens (and, when `createSize` is non-zero, creates) the named object and
// registers this descriptor as a holder.
Acquired acquire(const std::string& name, bool writable, uint64_t createSize) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Acquired got;
        if (createSize) {
            got.fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            got.created = got.fd >= 0;
            if (!got.created && errno != EEXIST) return fail(-1, errorFromErrno(errno));
        }
        if (!got.created) {
            got.fd = shm_open(name.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
            if (got.fd < 0 && errno == ENOENT && createSize) continue;
            if (got.fd < 0) return fail(-1, errorFromErrno(errno));
        }
        if (!holdShared(got.fd)) return fail(got.fd, errorFromErrno(errno));
        if (!nameStillRefersTo(got.fd, name)) {
            close(got.fd);
            continue;
        }
        struct stat st {};
        if (fstat(got.fd, &st) != 0 || st.st_uid != geteuid())
            return fail(got.fd, ERROR_ACCESS_DENIED);
        if (got.created) {
            // The umask must not take the owner's access away.
            if (fchmod(got.fd, 0600) != 0 || ftruncate(got.fd, createSize) != 0) {
                DWORD error = errorFromErrno(errno);
                shm_unlink(name.c_str());
                return fail(got.fd, error);
            }
        } else if (settledSize(got.fd) == 0) {
            // A creator that died before sizing its object: take it over.
            if (!createSize || ftruncate(got.fd, createSize) != 0)
                return fail(got.fd, ERROR_FILE_NOT_FOUND);
            got.created = true;
        }
        return got;
    }
    return fail(-1, ERROR_NOT_ENOUGH_MEMORY);
}

SharedMemory::~SharedMemory() {
    if (fd < 0) return;
    if (!posixName.empty() && flock(fd, LOCK_EX | LOCK_NB) == 0 && nameStillRefersTo(fd, posixName))
        shm_unlink(posixName.c_str());
    close(fd);
}

// Unnamed mappings are private to the process: a unique object, unlinked at
// once, so only our descriptor keeps it. "%a" never comes out of escaping, so
// the temporary name cannot meet a named object.
Acquired createUnnamed(uint64_t size) {
    static std::atomic<unsigned> counter{0};
    std::string name = "/kelvane-" + std::to_string(geteuid()) + "-%anon-" +
                       std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(-1, errorFromErrno(errno));
    shm_unlink(name.c_str());
    if (ftruncate(fd, size) != 0) return fail(fd, errorFromErrno(errno));
    return {fd, true, ERROR_SUCCESS};
}

HANDLE publish(Acquired got, std::string posixName, bool writable) {
    auto object = std::make_shared<SharedMemory>();
    object->fd = got.fd;
    object->posixName = std::move(posixName);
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
        Acquired got = createUnnamed(size);
        return got.fd < 0 ? failWith(got.error) : publish(got, {}, writable);
    }
    std::string posixName = posixNameFor(name);
    if (posixName.empty()) return failWith(ERROR_FILENAME_EXCED_RANGE);
    Acquired got = acquire(posixName, true, size);
    return got.fd < 0 ? failWith(got.error) : publish(got, std::move(posixName), writable);
}

extern "C" HANDLE WINAPI OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
    if (!name || !*name) return failWith(ERROR_INVALID_PARAMETER);
    std::string posixName = posixNameFor(name);
    if (posixName.empty()) return failWith(ERROR_FILENAME_EXCED_RANGE);
    bool writable = (access & FILE_MAP_WRITE) != 0;
    Acquired got = acquire(posixName, writable, 0);
    if (got.fd < 0) return failWith(got.error);
    HANDLE handle = publish(got, std::move(posixName), writable);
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
    std::string posixName = name ? posixNameFor(name) : std::string();
    if (posixName.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    if (shm_unlink(posixName.c_str()) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" DWORD KvSharedMemoryObjectName(LPCSTR name, LPSTR buffer, DWORD size) {
    std::string posixName = name ? posixNameFor(name) : std::string();
    if (posixName.empty() || !buffer || size <= posixName.size()) {
        SetLastError(posixName.empty() ? ERROR_INVALID_NAME : ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, posixName.c_str(), posixName.size() + 1);
    return static_cast<DWORD>(posixName.size());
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
