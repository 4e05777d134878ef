// A ByteSource over a file opened once, read with pread so that concurrent
// readers (the demuxer and IAsyncReader callers) never share a file offset.
#pragma once
#include "byte_source.h"

#include <memory>
#include <string>

namespace kv::media {

class FileByteSource final : public ByteSource {
public:
    // Null with *error set (text and errno value) when the file cannot be
    // opened for reading or is not a regular file.
    static std::unique_ptr<FileByteSource> open(const std::string& path, std::string* error,
                                                int* errnoValue = nullptr);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    int64_t length() override { return length_; }
    int readAt(int64_t pos, uint8_t* dst, int size) override;

private:
    FileByteSource(int fd, int64_t length) : fd_(fd), length_(length) {}
    int fd_;
    int64_t length_;
};

} // namespace kv::media
