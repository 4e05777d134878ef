// The file API on POSIX descriptors. Sharing modes are not enforced (POSIX
// has no mandatory locks); everything else follows the documented results,
// with errno translated to the Win32 code a caller tests for.
#include "handle_table.h"
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/kernel.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Owns its descriptor; lookups hand out shared references, so the descriptor closes when the
// handle and every call still using it let go.
struct File : kvwin32::KernelObject {
    int fd = -1;
    ~File() override {
        if (fd >= 0) ::close(fd);
    }
};

// Any errno not listed becomes ERROR_INVALID_FUNCTION; callers that can check the folder refine
// ENOENT with missingError.
DWORD errorOf(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EBADF: // the handle is known: it lacks the access asked for
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

BOOL failErrno() {
    // Reads errno at once, so it must be called before anything else can change errno.
    SetLastError(errorOf(errno));
    return FALSE;
}

// A missing file whose folder is missing too is "path not found".
DWORD missingError(const char* name) {
    std::string folder(name);
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
    // The folder is the name up to the last slash: "/tmp/a/b" checks "/tmp/a", "/b" checks "/",
    // and a name with no slash is always reported as file not found.
    folder.resize(slash == 0 ? 1 : slash);
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::shared_ptr<File> fileOf(HANDLE handle) {
    return kvwin32::lookupHandleAs<File>(handle);
}

// Sets the event of an OVERLAPPED call that completed at once.
void complete(LPOVERLAPPED overlapped, DWORD bytes) {
    if (!overlapped) return;
    // The call has already finished, so Internal is 0 and InternalHigh holds the byte count before
    // the event is signalled, and a waiter woken by it reads the final count.
    overlapped->Internal = 0;
    overlapped->InternalHigh = bytes;
    if (overlapped->hEvent) SetEvent(overlapped->hEvent);
}

off_t offsetOf(const OVERLAPPED* o) {
    // OffsetHigh is the upper 32 bits: OffsetHigh 1 with Offset 16 gives 4294967312.
    return static_cast<off_t>((static_cast<ULONGLONG>(o->OffsetHigh) << 32) | o->Offset);
}
} // namespace

extern "C" HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES,
                                     DWORD disposition, DWORD flags, HANDLE) {
    if (!name || !*name) {
        // A null name is a bad parameter and an empty one a missing path.
        SetLastError(!name ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // GENERIC_ALL counts as both; with neither bit asked for, the file opens read-only.
    bool read = access & (GENERIC_READ | GENERIC_ALL);
    bool write = access & (GENERIC_WRITE | GENERIC_ALL);
    int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    int create = 0;
    switch (disposition) {
    case CREATE_NEW:
        create = O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        create = O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        create = O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // Refused before open, which would otherwise be asked to truncate a file opened read-only.
        if (!write) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        create = O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS and OPEN_ALWAYS report whether the file was already there.
    struct stat before;
    // Checked before open, since open succeeds on a directory for reading; a directory is refused
    // as access denied.
    bool existed = ::stat(name, &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Write-through becomes O_DSYNC and other flags are ignored. The 0666 mode is reduced by the
    // process umask.
    int extra = (flags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
    int fd = ::open(name, mode | create | extra | O_CLOEXEC, 0666);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? missingError(name) : errorOf(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto file = std::make_shared<File>();
    file->fd = fd;
    HANDLE handle = kvwin32::insertHandle(std::move(file));
    bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // OPEN_ALWAYS on an existing file returns a handle with ERROR_ALREADY_EXISTS; CREATE_NEW on
    // one fails in open with EEXIST, reported as ERROR_FILE_EXISTS.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

extern "C" HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                     LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                                     HANDLE templateFile) {
    // A null name is forwarded so it gets CreateFileA's own error.
    if (!name) return CreateFileA(nullptr, access, share, sa, disposition, flags, templateFile);
    return CreateFileA(kvwin32::wideToAnsi(name).c_str(), access, share, sa, disposition, flags,
                       templateFile);
}

// Reading at the end is success with 0 bytes, as on the original.
extern "C" BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read,
                                LPOVERLAPPED overlapped) {
    // Cleared first so every failure reports 0 bytes.
    if (read) *read = 0;
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (!buffer && toRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ssize_t n;
    // Only interrupted calls are retried; a short read is returned as it is, unlike WriteFile,
    // which loops. With OVERLAPPED, pread reads at its offset and leaves the file position where
    // it was.
    do {
        n = overlapped ? ::pread(file->fd, buffer, toRead, offsetOf(overlapped))
                       : ::read(file->fd, buffer, toRead);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failErrno();
    if (read) *read = static_cast<DWORD>(n);
    complete(overlapped, static_cast<DWORD>(n));
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                                 LPOVERLAPPED overlapped) {
    if (written) *written = 0;
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (!buffer && toWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD done = 0;
    // Writes until all bytes are out, moving the pwrite offset on by what is done: 10000 bytes
    // written 4096 at a time go to offset, offset+4096, offset+8192. On error, *written holds the
    // bytes already written.
    while (done < toWrite) {
        const char* from = static_cast<const char*>(buffer) + done;
        ssize_t n = overlapped
                        ? ::pwrite(file->fd, from, toWrite - done, offsetOf(overlapped) + done)
                        : ::write(file->fd, from, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (written) *written = done;
            return failErrno();
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    complete(overlapped, done);
    return TRUE;
}

extern "C" BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance,
                                        PLARGE_INTEGER newPosition, DWORD method) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    // Indexed by method in the order FILE_BEGIN, FILE_CURRENT, FILE_END; the check below keeps
    // method inside it.
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (method > FILE_END) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t current = ::lseek(file->fd, 0, SEEK_CUR);
    // The base is worked out first so a move before the start fails without moving: at position
    // 100, FILE_CURRENT with -150 gives ERROR_NEGATIVE_SEEK and leaves the position at 100.
    off_t base = method == FILE_BEGIN ? 0 : method == FILE_CURRENT ? current : -1;
    if (method == FILE_END) {
        struct stat info;
        if (::fstat(file->fd, &info) != 0) return failErrno();
        base = info.st_size;
    }
    if (base + distance.QuadPart < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return FALSE;
    }
    off_t at = ::lseek(file->fd, static_cast<off_t>(distance.QuadPart), whence[method]);
    if (at < 0) return failErrno();
    if (newPosition) newPosition->QuadPart = at;
    return TRUE;
}

// With distanceHigh the distance is 64-bit (and the high half of the result
// comes back there); INVALID_SET_FILE_POINTER is then a valid low half, told
// apart by GetLastError() == NO_ERROR.
extern "C" DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh,
                                       DWORD method) {
    LARGE_INTEGER move, at;
    // With distanceHigh the halves are joined, high 1 and low 0 giving 4294967296; without it the
    // 32-bit distance is sign-extended, so -10 moves back 10.
    move.QuadPart = distanceHigh
                        ? static_cast<LONGLONG>((static_cast<ULONGLONG>(*distanceHigh) << 32) |
                                                static_cast<DWORD>(distance))
                        : distance;
    if (!SetFilePointerEx(handle, move, &at, method)) return INVALID_SET_FILE_POINTER;
    // Without a high half, a position of 0xFFFFFFFF or more cannot be told from failure or does
    // not fit; only a FILE_CURRENT move is undone, by moving back the same distance.
    if (!distanceHigh && at.QuadPart > 0xFFFFFFFELL) {
        // The position does not fit the 32-bit answer: undo the move.
        LARGE_INTEGER back;
        back.QuadPart = -move.QuadPart;
        if (method == FILE_CURRENT) SetFilePointerEx(handle, back, nullptr, FILE_CURRENT);
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) *distanceHigh = static_cast<LONG>(at.QuadPart >> 32);
    // Cleared on success so a caller can tell a low half of 0xFFFFFFFF from failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(at.QuadPart);
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    struct stat info;
    if (::fstat(file->fd, &info) != 0) return failErrno();
    if (size) size->QuadPart = info.st_size;
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD sizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    // A 5 GiB file gives 1 in *sizeHigh and 1073741824 as the result; NO_ERROR marks a low half
    // equal to INVALID_FILE_SIZE as valid.
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart);
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE handle) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    // Truncates or extends the file to the current position.
    if (at < 0 || ::ftruncate(file->fd, at) != 0) return failErrno();
    return TRUE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE handle) {
    auto file = fileOf(handle);
    if (!file) return FALSE;
    if (::fsync(file->fd) != 0) return failErrno();
    return TRUE;
}

extern "C" BOOL WINAPI DeleteFileA(LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat info;
    // lstat inspects the name itself, so a symbolic link to a directory is unlinked rather than
    // refused.
    if (::lstat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(name) != 0) {
        SetLastError(errno == ENOENT ? missingError(name) : errorOf(errno));
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR name) {
    return name ? DeleteFileA(kvwin32::wideToAnsi(name).c_str()) : DeleteFileA(nullptr);
}
