/*
 * A one-pin video sink. The filter owns a single input pin that shares the filter's lock_ as its
 * critical section. The pin accepts any video major type and appends a copy of each accepted
 * sample's bytes to frames_. frames() hands those out as a copy, taken under framesLock_.
 */
#include "frame_sink.h"

// {4D2C1B7A-93E1-4F0B-8A65-2C7E1D9B3F40}
static const GUID CLSID_FrameSink = {
    0x4d2c1b7a, 0x93e1, 0x4f0b, {0x8a, 0x65, 0x2c, 0x7e, 0x1d, 0x9b, 0x3f, 0x40}};

class FrameSink::Pin : public CBaseInputPin {
public:
    Pin(FrameSink* owner, HRESULT* phr)
        : CBaseInputPin(NAME("frame sink pin"), owner, &owner->lock_, phr, L"Input"),
          owner_(owner) {}

    HRESULT CheckMediaType(const CMediaType* pmt) override {
        // Only the major type is checked, so any video subtype or format connects.
        return pmt && *pmt->Type() == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base class decides first whether the sample may be taken; anything other than S_OK
        // goes back to the sender unrecorded.
        const HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK) return hr;
        BYTE* data = NULL;
        sample->GetPointer(&data);
        // This is the same mutex frames() takes, so a copy is never made while an append is in
        // progress.
        std::lock_guard lock(owner_->framesLock_);
        // The actual data length is used, not the buffer size, so each entry is exactly the
        // frame's payload.
        owner_->frames_.emplace_back(data, data + sample->GetActualDataLength());
        return S_OK;
    }

private:
    FrameSink* owner_;
};

FrameSink::FrameSink() : CBaseFilter(NAME("frame sink"), NULL, &lock_, CLSID_FrameSink) {
    HRESULT hr = S_OK;
    pin_ = new Pin(this, &hr);
}

FrameSink::~FrameSink() {
    delete pin_;
}

CBasePin* FrameSink::GetPin(int n) {
    return n == 0 ? pin_ : NULL;
}

IPin* FrameSink::input() {
    return pin_;
}

std::vector<std::vector<BYTE>> FrameSink::frames() {
    std::lock_guard lock(framesLock_);
    // The copy lets callers keep the result while more frames arrive.
    return frames_;
}
