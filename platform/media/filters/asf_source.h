// "Windows Media source filter": reads an ASF (or any other container) file
// and pushes its streams still compressed, one output pin per stream named
// "Stream N" after the container's stream number, so the video of a file
// whose audio is stream 1 comes out of "Stream 2". Types carry the codec's
// FOURCC or format tag and its private data in the format block.
#pragma once
#include "engine/demuxer.h"
#include "engine/file_byte_source.h"
#include "push_filter.h"

#include <memory>
#include <string>

namespace kv::filters {

class CAsfSource final : public CPushFilter, public IFileSourceFilter {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~CAsfSource() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;

private:
    CAsfSource(LPUNKNOWN outer, HRESULT* phr);
    void streamLoop() override;
    void onStopRequested() override;
    void afterStop() override;

    CCritSec lock_;
    std::wstring fileName_;
    std::unique_ptr<media::FileByteSource> file_;
    std::unique_ptr<media::Demuxer> demuxer_;
    std::vector<CPushOutputPin*> pinOfStream_; // by stream index; null when not offered
};

} // namespace kv::filters
