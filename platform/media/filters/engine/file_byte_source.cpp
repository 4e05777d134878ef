/*
 * Opens a path as a ByteSource only when it is a regular file, and keeps the descriptor and the
 * size that fstat reported at open. readAt reads with pread at explicit offsets, so the
 * descriptor's own offset is never used.
 */
#include "file_byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::media {

std::unique_ptr<FileByteSource> FileByteSource::open(const std::string& path, std::string* error,
                                                     int* errnoValue) {
    auto fail = [&](int code, const char* what) -> std::unique_ptr<FileByteSource> {
        *error = "cannot open \"" + path + "\": " + (what ? what : std::strerror(code));
        if (errnoValue) *errnoValue = code;
        return nullptr;
    };
    // O_NONBLOCK so that a FIFO or a device cannot hold the open up; the
    // check on the open descriptor then refuses them without a race.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errno, nullptr);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // When fstat itself fails, the zeroed stat is not a directory, so the code reported is
        // ENODEV.
        return fail(S_ISDIR(info.st_mode) ? EISDIR : ENODEV, "not a regular file");
    }
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, info.st_size));
}

FileByteSource::~FileByteSource() {
    ::close(fd_);
}

// Loops until size bytes are in, retrying on EINTR. A short count means the file ended; -1 means
// any other read error, even after partial data.
int FileByteSource::readAt(int64_t pos, uint8_t* dst, int size) {
    if (pos < 0 || size < 0) return -1;
    int done = 0;
    while (done < size) {
        const ssize_t got = pread(fd_, dst + done, static_cast<size_t>(size - done), pos + done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<int>(got);
    }
    return done;
}

} // namespace kv::media
