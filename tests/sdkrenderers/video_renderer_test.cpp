// CBaseVideoRenderer in a real graph: late frames dropped (never too many
// in a row), quality messages upstream, and the figures through IQualProp.
#include "graph_fixture.h"
#include "sdk_filters.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using namespace sdkrender;
using sdktest::FrameSource;

namespace {

const GUID CLSID_SlowRenderer = {
    0x6c2a1f40, 0x3e5b, 0x4c77, {0x9a, 0x10, 0x2f, 0x44, 0x81, 0x5e, 0x0b, 0x31}};

// Takes drawMs to draw each frame and remembers which frames it drew.
class SlowRenderer : public CBaseVideoRenderer {
public:
    explicit SlowRenderer(int drawMs)
        : CBaseVideoRenderer(CLSID_SlowRenderer, NAME("Slow renderer"), NULL, &hr_),
          drawMs_(drawMs) {}
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return *pmt->Type() == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The tests read the first byte as the frame's number, so drawn_ ends up holding frame numbers
    // in the order they were drawn.
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = NULL;
        sample->GetPointer(&data);
        std::this_thread::sleep_for(std::chrono::milliseconds(drawMs_));
        // The lock is needed because samples arrive on the streaming thread while the test thread
        // may call drawn().
        std::lock_guard<std::mutex> hold(lock_);
        drawn_.push_back(data[0]);
        return S_OK;
    }
    // Returns a copy taken under the lock, so the caller never reads the vector while it grows.
    std::vector<int> drawn() {
        std::lock_guard<std::mutex> hold(lock_);
        return drawn_;
    }

private:
    HRESULT hr_ = S_OK;
    int drawMs_;
    std::mutex lock_;
    std::vector<int> drawn_;
};

// Records the quality messages the renderer sends.
class QualitySink : public IQualityControl {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IQualityControl) return E_NOINTERFACE;
        *ppv = this;
        return S_OK;
    }
    // The counts are fixed because the sink lives on the test's stack and is never freed through
    // Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify(IBaseFilter*, Quality q) override {
        std::lock_guard<std::mutex> hold(lock_);
        messages.push_back(q);
        return S_OK;
    }
    STDMETHODIMP SetSink(IQualityControl*) override { return E_NOTIMPL; }
    // Notify appends from the renderer's thread, so readers take lock_ first.
    std::vector<Quality> messages;
    std::mutex lock_;
};

// rate is in hundredths of a frame per second, as IQualProp gives it; the sync offsets and jitter
// are in milliseconds.
struct Figures {
    int drawn, dropped, rate, jitter, offset, deviation;
};

Figures figures(IBaseFilter* renderer) {
    IQualProp* qp = NULL;
    EXPECT_EQ(S_OK, renderer->QueryInterface(IID_IQualProp, (void**)&qp));
    // Zeroed first, so a renderer without IQualProp yields all-zero figures and the callers'
    // checks fail on them.
    Figures f{};
    if (!qp) return f;
    qp->get_FramesDrawn(&f.drawn);
    qp->get_FramesDroppedInRenderer(&f.dropped);
    qp->get_AvgFrameRate(&f.rate);
    qp->get_Jitter(&f.jitter);
    qp->get_AvgSyncOffset(&f.offset);
    qp->get_DevSyncOffset(&f.deviation);
    EXPECT_EQ(E_POINTER, qp->get_FramesDrawn(NULL));
    qp->Release();
    return f;
}

bool completed(const std::vector<LONG>& codes) {
    return std::find(codes.begin(), codes.end(), EC_COMPLETE) != codes.end();
}

class VideoRenderer : public GraphTest {
protected:
    // new leaves the count at zero. AddRef gives filters_ the one reference that releaseGraph
    // releases.
    SlowRenderer* addRenderer(int drawMs) {
        auto* renderer = new SlowRenderer(drawMs);
        renderer->AddRef();
        add(renderer, L"Renderer");
        return renderer;
    }
    // Sets or clears the sink. The tests end by passing NULL, so the renderer is no longer
    // pointing at a sink on their stack when the graph is torn down.
    void setSink(IBaseFilter* renderer, IQualityControl* sink) {
        IQualityControl* qc = NULL;
        ASSERT_EQ(S_OK, renderer->QueryInterface(IID_IQualityControl, (void**)&qc));
        EXPECT_EQ(S_OK, qc->SetSink(sink));
        // Nothing is downstream of a renderer to tell it anything.
        EXPECT_EQ(E_NOTIMPL, qc->Notify(renderer, Quality{Famine, 500, 0, 0}));
        qc->Release();
    }
};

TEST_F(VideoRenderer, KeepsUpWhenDrawingIsCheap) {
    const int frames = 20;
    auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB24, frames, 1, false}), L"Source");
    SlowRenderer* renderer = addRenderer(0);
    QualitySink sink;
    setSink(renderer, &sink);
    ASSERT_EQ(S_OK, connect(source, L"Output", renderer, L"In"));
    ASSERT_TRUE(completed(runToCompletion()));

    const Figures f = figures(renderer);
    EXPECT_EQ(frames, f.drawn + f.dropped);
    // Every frame counted as drawn passed through DoRenderSample, so the recorded list must have
    // the same length.
    EXPECT_EQ((int)renderer->drawn().size(), f.drawn);
    // Frames are 40 ms apart on the clock: 25 a second, drawn on time.
    EXPECT_GT(f.drawn, frames / 2);
    // 2500 means 25.00 frames a second; the tolerance of 500 allows anything from 20 to 30.
    EXPECT_NEAR(2500, f.rate, 500);
    EXPECT_GE(f.offset, 0);
    // On average frames must be neither early nor a whole 40 ms period late.
    EXPECT_LT(f.offset, 40);
    setSink(renderer, NULL);
}

TEST_F(VideoRenderer, DropsLateFramesButNeverTooManyInARow) {
    const int frames = 30;
    auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB24, frames, 1, false}), L"Source");
    // 100 ms per draw against 40 ms frames: it cannot keep up.
    SlowRenderer* renderer = addRenderer(100);
    QualitySink sink;
    setSink(renderer, &sink);
    ASSERT_EQ(S_OK, connect(source, L"Output", renderer, L"In"));
    ASSERT_TRUE(completed(runToCompletion(20000)));

    const Figures f = figures(renderer);
    const std::vector<int> drawn = renderer->drawn();
    EXPECT_EQ(frames, f.drawn + f.dropped);
    EXPECT_EQ((int)drawn.size(), f.drawn);
    EXPECT_GT(f.dropped, 0);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(0, drawn.front()); // never the first frame
    // A gap of k between consecutive drawn frames means k - 1 frames were dropped in between. So a
    // gap of MaxDropsInARow + 1 is the most allowed.
    for (size_t i = 1; i < drawn.size(); i++)
        EXPECT_LE(drawn[i] - drawn[i - 1], CBaseVideoRenderer::MaxDropsInARow + 1)
            << "frames " << drawn[i - 1] << " to " << drawn[i];
    EXPECT_GT(f.offset, 0);
    // At 100 ms a draw, at most 10 frames a second can be drawn, so the rate falls below 25.
    EXPECT_LT(f.rate, 2500);
    // Upstream heard that the renderer is late, and was asked to slow down.
    std::lock_guard<std::mutex> hold(sink.lock_);
    ASSERT_FALSE(sink.messages.empty());
    int famines = 0;
    for (const Quality& q : sink.messages) {
        if (q.Type != Famine) continue;
        famines++;
        EXPECT_GT(q.Late, 0);
        // Proportion is in thousandths: under 1000 asks for fewer frames than the full rate, and
        // at least 100 keeps the request at a tenth or more.
        EXPECT_LT(q.Proportion, 1000);
        EXPECT_GE(q.Proportion, 100);
    }
    EXPECT_GT(famines, 0);
    setSink(renderer, NULL);
}

// Without a sink the messages go to the pin upstream: a video transform
// there starts dropping frames itself, and says so once.
TEST_F(VideoRenderer, QualityMessagesReachTheFilterUpstream) {
    auto* source = add(FrameSource::create({MEDIASUBTYPE_RGB24, 30, 1, false}), L"Source");
    auto* copy = add(sdktest::CopyVideoTransform::create(), L"Copy");
    addRenderer(100);
    ASSERT_EQ(S_OK, connect(source, L"Output", copy, L"In"));
    // filters_.back() is the renderer that addRenderer added last.
    ASSERT_EQ(S_OK, connect(copy, L"Out", filters_.back(), L"In"));
    const std::vector<LONG> codes = runToCompletion(20000);
    ASSERT_TRUE(completed(codes));
    // Many late frames send many quality messages upstream, yet the transform must report the
    // change exactly once.
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), EC_QUALITY_CHANGE));
}

} // namespace
