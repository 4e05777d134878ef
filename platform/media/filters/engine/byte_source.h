// Where the demuxer gets its bytes. The decoder filter reads through its
// upstream pin's IAsyncReader, so the file is opened exactly once, by the
// source filter; tests and the fuzz target read from memory.
#pragma once
#include <cstdint>

namespace kv::media {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Total length in bytes, or -1 when unknown.
    virtual int64_t length() = 0;
    // Copies up to size bytes from position pos; returns the count copied,
    // 0 at the end, negative on a read error.
    virtual int readAt(int64_t pos, uint8_t* dst, int size) = 0;
};

// A ByteSource over memory the caller keeps alive.
class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, int64_t size) : data_(data), size_(size) {}
    int64_t length() override { return size_; }
    int readAt(int64_t pos, uint8_t* dst, int size) override;

private:
    const uint8_t* data_;
    int64_t size_;
};

} // namespace kv::media
