// A ByteSource over the upstream pin's IAsyncReader: the decoder reads the
// file through the source filter instead of opening it a second time.
#pragma once
#include "engine/byte_source.h"

#include <streams.h>

namespace kv::filters {

class AsyncReaderByteSource final : public media::ByteSource {
public:
    explicit AsyncReaderByteSource(IAsyncReader* reader); // takes a reference
    ~AsyncReaderByteSource() override;
    AsyncReaderByteSource(const AsyncReaderByteSource&) = delete;
    AsyncReaderByteSource& operator=(const AsyncReaderByteSource&) = delete;

    int64_t length() override { return length_; }
    int readAt(int64_t pos, uint8_t* dst, int size) override;

private:
    IAsyncReader* reader_;
    int64_t length_ = -1;
};

} // namespace kv::filters
