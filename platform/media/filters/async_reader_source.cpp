#include "async_reader_source.h"

#include <algorithm>

namespace kv::filters {

AsyncReaderByteSource::AsyncReaderByteSource(IAsyncReader* reader) : reader_(reader) {
    reader_->AddRef();
    LONGLONG total = 0, available = 0;
    if (SUCCEEDED(reader_->Length(&total, &available))) length_ = total;
}

AsyncReaderByteSource::~AsyncReaderByteSource() {
    reader_->Release();
}

int AsyncReaderByteSource::readAt(int64_t pos, uint8_t* dst, int size) {
    if (pos < 0 || size < 0) return -1;
    // SyncRead does not say how much it read when it hits the end, so never
    // ask for bytes past it.
    if (length_ >= 0)
        size = static_cast<int>(std::min<int64_t>(size, std::max<int64_t>(length_ - pos, 0)));
    if (size == 0) return 0;
    const HRESULT hr = reader_->SyncRead(pos, size, dst);
    return hr == S_OK ? size : -1;
}

} // namespace kv::filters
