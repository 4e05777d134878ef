// The Sample Grabber as an application drives it: a callback per frame in
// stream order with the connected layout, one frame only in one-shot mode,
// the latest frame kept on request, and only the chosen media type taken.
#include "graph_helpers.h"
#include "media_clips.h"

#include <qedit.h>
#include <streams.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace kvfilters {
namespace {

// Callback object owned by the fixture. Callbacks arrive on the streaming thread, so record()
// fills both vectors under one mutex. The count starts at 1 for the fixture's own reference, which
// lets the test check that the grabber gave back every reference it took.
class Recorder final : public ISampleGrabberCB {
public:
    // Only IUnknown and ISampleGrabberCB are answered, and a successful answer adds a reference as
    // COM requires.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_ISampleGrabberCB) return E_NOINTERFACE;
        *ppv = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; } // lives on the stack
    // Used when SetCallback chose method 0; it records the sample's actual data length.
    STDMETHODIMP SampleCB(double seconds, IMediaSample* sample) override {
        return record(seconds, sample->GetActualDataLength());
    }
    // Used for method 1. A null buffer is refused with E_POINTER and leaves no record.
    STDMETHODIMP BufferCB(double seconds, BYTE* bytes, LONG length) override {
        return bytes ? record(seconds, length) : E_POINTER;
    }

    std::atomic<ULONG> references{1};
    std::mutex lock;
    // times and lengths are parallel: index i in each belongs to the same callback.
    std::vector<double> times;
    std::vector<LONG> lengths;

private:
    HRESULT record(double seconds, LONG length) {
        std::lock_guard<std::mutex> hold(lock);
        times.push_back(seconds);
        lengths.push_back(length);
        return S_OK;
    }
};

// Builds a file source, a decoder and the grabber. grabber_ and recorder_ live as long as the
// fixture object, even across TearDown/SetUp.
class SampleGrabberTest : public GraphTest {
protected:
    // File source, decoder, grabber taking the type given; the connection's result.
    HRESULT build(const GUID& major, const GUID& subtype) {
        const std::string clip = kvclips::path(kvclips::Clip::Avi);
        // Without a clip no graph is built, and E_ABORT makes the callers' S_OK assertions fail.
        if (clip.empty()) return E_ABORT;
        IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, L"File Source (Async.)", L"Source");
        EXPECT_EQ(S_OK, load(source, clip));
        IBaseFilter* decoder = add(CLSID_LegacyAmFilterCategory, L"Kelvane Media Decoder", L"Dec");
        EXPECT_EQ(S_OK, connect(source, L"Output", decoder, L"Input"));
        IBaseFilter* filter = add(CLSID_LegacyAmFilterCategory, L"Sample Grabber", L"Grabber");
        EXPECT_TRUE(filter &&
                    SUCCEEDED(filter->QueryInterface(IID_ISampleGrabber, grabber_.outVoid())));
        if (!grabber_) return E_NOINTERFACE;
        // Zero-initialised, so only the major type and subtype constrain the connection; the
        // format type stays GUID_NULL.
        AM_MEDIA_TYPE wanted{};
        wanted.majortype = major;
        wanted.subtype = subtype;
        EXPECT_EQ(S_OK, grabber_->SetMediaType(&wanted));
        // The result of this connection is what the tests check: it fails when the grabber refuses
        // the decoder's video output.
        return connect(decoder, L"Video", filter, L"Input");
    }

    Ptr<ISampleGrabber> grabber_;
    Recorder recorder_;
};

TEST_F(SampleGrabberTest, CallsBackForEveryFrameInOrder) {
    // Runs once per callback method, 0 for SampleCB and 1 for BufferCB, each time on a freshly
    // built graph.
    for (LONG method : {0, 1}) {
        TearDown();
        SetUp();
        ASSERT_EQ(S_OK, build(MEDIATYPE_Video, MEDIASUBTYPE_RGB24));
        // recorder_ survives TearDown/SetUp, so the first round's entries must be cleared.
        recorder_.times.clear();
        recorder_.lengths.clear();
        ASSERT_EQ(S_OK, grabber_->SetCallback(&recorder_, method));
        EXPECT_EQ(EC_COMPLETE, runToCompletion(20000));
        // Stopping first means no callback can append while the vectors are read.
        control_->Stop();
        AM_MEDIA_TYPE type{};
        ASSERT_EQ(S_OK, grabber_->GetConnectedMediaType(&type));
        EXPECT_TRUE(IsEqualGUID(type.subtype, MEDIASUBTYPE_RGB24));
        FreeMediaType(type);
        // The clip has 25 frames at 25 fps, so frame i is due at 0.04*i s (frame 24 at 0.96 s).
        // Each frame is 160*120*3 = 57600 bytes; a 480-byte RGB24 row needs no padding.
        ASSERT_EQ(25u, recorder_.times.size()) << "method " << method;
        for (size_t i = 0; i < recorder_.times.size(); ++i) {
            EXPECT_NEAR(0.04 * i, recorder_.times[i], 1e-6);
            EXPECT_EQ(160 * 120 * 3, recorder_.lengths[i]);
        }
        // Unregistering makes the grabber drop its reference before the next round and before the
        // count is checked.
        EXPECT_EQ(S_OK, grabber_->SetCallback(nullptr, 0));
    }
    EXPECT_EQ(1u, recorder_.references.load()); // every reference the grabber took is back
}

TEST_F(SampleGrabberTest, OneShotKeepsOneFrameAndCompletes) {
    ASSERT_EQ(S_OK, build(MEDIATYPE_Video, GUID_NULL));
    LONG size = 0;
    // Before SetBufferSamples(TRUE) there is no buffer to ask about.
    EXPECT_EQ(E_INVALIDARG, grabber_->GetCurrentBuffer(&size, nullptr)); // not buffering
    ASSERT_EQ(S_OK, grabber_->SetOneShot(TRUE));
    ASSERT_EQ(S_OK, grabber_->SetBufferSamples(TRUE));
    // Buffering is on, but no sample has been kept yet.
    EXPECT_EQ(VFW_E_WRONG_STATE, grabber_->GetCurrentBuffer(&size, nullptr)); // nothing yet
    ASSERT_EQ(S_OK, grabber_->SetCallback(&recorder_, 1));
    EXPECT_EQ(EC_COMPLETE, runToCompletion(20000));
    control_->Stop();
    // One-shot mode delivers only one of the 25 frames and still lets the graph complete.
    EXPECT_EQ(1u, recorder_.times.size());
    ASSERT_EQ(S_OK, grabber_->GetCurrentBuffer(&size, nullptr));
    EXPECT_EQ(recorder_.lengths.at(0), size);
    // Holds size/4+1 LONGs, at least size bytes: for 57600 bytes that is 14401 LONGs, 57604 bytes.
    std::vector<LONG> copy(static_cast<size_t>(size) / sizeof(LONG) + 1);
    LONG tooSmall = size - 1;
    // A size one byte short of the kept sample is refused.
    EXPECT_EQ(E_OUTOFMEMORY, grabber_->GetCurrentBuffer(&tooSmall, copy.data()));
    EXPECT_EQ(S_OK, grabber_->GetCurrentBuffer(&size, copy.data()));
    grabber_->SetCallback(nullptr, 0);
}

TEST_F(SampleGrabberTest, TakesOnlyTheChosenType) {
    // The decoder offers only video, so an audio major type cannot connect and the grabber stays
    // unconnected. Method 2 is neither callback and is refused.
    EXPECT_TRUE(FAILED(build(MEDIATYPE_Audio, GUID_NULL)));
    AM_MEDIA_TYPE type{};
    EXPECT_EQ(VFW_E_NOT_CONNECTED, grabber_->GetConnectedMediaType(&type));
    EXPECT_EQ(E_INVALIDARG, grabber_->SetCallback(&recorder_, 2));
}

} // namespace
} // namespace kvfilters
