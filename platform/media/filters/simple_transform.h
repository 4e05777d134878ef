// A filter with one input and one output that turns each input sample into
// zero or more output samples on the upstream thread (the shape of
// GStreamer's base transform): the base owns pins, negotiation, state and
// flushing; a derived filter says which types it takes and offers and what
// it does with a sample. The output connects only after the input.
#pragma once
#include <streams.h>

#include <vector>

namespace kv::filters {

class CSimpleTransform;

class CTransformInput final : public CBaseInputPin {
public:
    CTransformInput(CSimpleTransform* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT CompleteConnect(IPin* pin) override;
    HRESULT BreakConnect() override;
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CSimpleTransform* filter_;
};

class CTransformOutput final : public CBaseOutputPin {
public:
    CTransformOutput(CSimpleTransform* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

private:
    CSimpleTransform* filter_;
};

class CSimpleTransform : public CBaseFilter {
public:
    CSimpleTransform(LPCTSTR name, LPUNKNOWN outer, REFCLSID clsid, LPCWSTR inputName,
                     LPCWSTR outputName, HRESULT* phr);
    ~CSimpleTransform() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Stop() override;

    // What the derived filter supplies.
    virtual HRESULT checkInput(const CMediaType& type) = 0;
    // Types offered for the connected input type, best first.
    virtual std::vector<CMediaType> outputTypes(const CMediaType& input) = 0;
    virtual LONG outputBufferSize(const CMediaType& output, LONG inputBufferSize) = 0;
    // Called on the upstream thread under the receive lock; delivers through
    // output(). Its status goes back upstream: a failure there (a stopped
    // downstream filter) simply ends the stream.
    virtual HRESULT transform(IMediaSample* input) = 0;
    // Drain before end of stream is passed on; forget state on flush/stop.
    virtual void drain() {}
    virtual void reset() {}
    // A failure refuses the input connection.
    virtual HRESULT inputConnected(const CMediaType&) { return S_OK; }

    CTransformInput* input() { return input_; }
    CTransformOutput* output() { return output_; }
    CCritSec* receiveLock() { return &receiveLock_; }

protected:
    CCritSec lock_;
    CCritSec receiveLock_;

private:
    CTransformInput* input_ = nullptr;
    CTransformOutput* output_ = nullptr;
};

} // namespace kv::filters
