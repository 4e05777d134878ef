// IVideoWindow and IBasicVideo as an application meets them: a renderer
// built on CBaseControlWindow and CBaseControlVideo, fed 16x16 RGB24 frames
// in a graph, driven only through the two interfaces.
#include "graph_fixture.h"
#include "sdk_filters.h"

#include <winctrl.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

using namespace sdkrender;
using sdktest::FrameSource;

namespace {

// The class id handed to CBaseVideoRenderer; the fixture creates the renderer directly with new,
// not through any class lookup.
const GUID CLSID_ControlRenderer = {
    0x6c2a1f40, 0x3e5b, 0x4c77, {0x9a, 0x10, 0x2f, 0x44, 0x81, 0x5e, 0x0b, 0x34}};
// Every default rectangle is 0,0 to VideoSize,VideoSize, so GetVideoSize, the default checks and
// the refusal cases below all measure against 16.
const LONG VideoSize = 16; // FrameSource's frames are square

// Declared ahead because ControlVideo keeps a pointer to the renderer, and its out-of-line members
// read the renderer's mt_ and current sample once the class is complete.
class ControlRenderer;

// Records the messages its procedure sees, so forwarding can be checked.
class ControlWindow : public CBaseControlWindow {
public:
    // PrepareWindow runs only if the base constructor succeeded, so *phr ends up holding the first
    // failure; SetUp asserts the renderer's hr_ is S_OK.
    ControlWindow(CBaseFilter* filter, CCritSec* lock, LPUNKNOWN outer, HRESULT* phr)
        : CBaseControlWindow(filter, lock, NAME("Control window"), outer, phr) {
        if (SUCCEEDED(*phr)) *phr = PrepareWindow();
    }
    ~ControlWindow() { DoneWithWindow(); }
    // The base class creates the window with these: an overlapped top-level window, no class
    // styles and no extended styles, so the style tests start from a known set.
    LPTSTR GetClassWindowStyles(DWORD* pClassStyles, DWORD* pWindowStyles,
                                DWORD* pWindowStylesEx) override {
        *pClassStyles = 0;
        *pWindowStyles = WS_OVERLAPPEDWINDOW;
        *pWindowStylesEx = 0;
        return (LPTSTR)TEXT("KelvaneControlTest");
    }
    // Only user messages and WM_DISPLAYCHANGE are recorded, the ones the tests ask about; every
    // message still goes on to the base procedure, which is what forwards input to the drain.
    LRESULT OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg >= WM_USER || uMsg == WM_DISPLAYCHANGE) {
            std::lock_guard<std::mutex> hold(lock_);
            seen_.push_back(uMsg);
        }
        return CBaseControlWindow::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
    }
    // Linear search under the lock; seen_ is never cleared, so a message counts as seen for the
    // rest of the window's life.
    bool saw(UINT message) {
        std::lock_guard<std::mutex> hold(lock_);
        for (UINT m : seen_)
            if (m == message) return true;
        return false;
    }

private:
    // Guards seen_, since saw() is called by the test while the procedure may be running on the
    // window's own thread.
    std::mutex lock_;
    std::vector<UINT> seen_;
};

// The rectangles live in the renderer, as in a real one; both default to
// the whole video.
class ControlVideo : public CBaseControlVideo {
public:
    ControlVideo(ControlRenderer* renderer, CCritSec* lock, LPUNKNOWN outer, HRESULT* phr);
    // store() copies without any check, so the E_INVALIDARG refusals the tests expect must come
    // from CBaseControlVideo before it calls these setters.
    HRESULT IsDefaultTargetRect() override { return isWhole(target_); }
    HRESULT SetDefaultTargetRect() override { return whole(&target_); }
    HRESULT SetTargetRect(RECT* rc) override { return store(&target_, rc); }
    // The getters reuse store() with the arguments swapped: caller's rectangle as destination,
    // member as source.
    HRESULT GetTargetRect(RECT* rc) override { return store(rc, &target_); }
    HRESULT IsDefaultSourceRect() override { return isWhole(source_); }
    HRESULT SetDefaultSourceRect() override { return whole(&source_); }
    HRESULT SetSourceRect(RECT* rc) override { return store(&source_, rc); }
    HRESULT GetSourceRect(RECT* rc) override { return store(rc, &source_); }
    HRESULT GetStaticImage(LONG* pBufferSize, LONG* pDIBImage) override;
    VIDEOINFOHEADER* GetVideoFormat() override;
    // Counts OnUpdateRectangles calls; a test samples it before refused changes and expects it
    // unchanged afterwards.
    int updates = 0;
    HRESULT OnUpdateRectangles() override {
        updates++;
        return NOERROR;
    }

private:
    static HRESULT store(RECT* to, const RECT* from) {
        *to = *from;
        return NOERROR;
    }
    // Sets rc to {0, 0, 16, 16}, the whole video.
    static HRESULT whole(RECT* rc) {
        SetRect(rc, 0, 0, VideoSize, VideoSize);
        return NOERROR;
    }
    // S_OK when rc is the whole video, otherwise S_FALSE; e.g. a source set with
    // SetSourcePosition(2, 3, 8, 6) is {2, 3, 10, 9}, so IsUsingDefaultSource gives S_FALSE.
    static HRESULT isWhole(const RECT& rc) {
        RECT all;
        whole(&all);
        return EqualRect(&rc, &all) ? S_OK : S_FALSE;
    }
    // Not owned; the renderer owns this object as its member.
    ControlRenderer* renderer_;
    // These start equal to whole(), so both IsDefault checks report S_OK before anything is set.
    RECT source_ = {0, 0, VideoSize, VideoSize}, target_ = {0, 0, VideoSize, VideoSize};
};

class ControlRenderer : public CBaseVideoRenderer {
public:
    // Both helpers share the renderer's interface lock and get its owner unknown, so their
    // interfaces share the renderer's identity and reference count. Pin 0 is the input pin "In";
    // the base classes check its connection, which is why every property answers
    // VFW_E_NOT_CONNECTED until connectSource.
    ControlRenderer()
        : CBaseVideoRenderer(CLSID_ControlRenderer, NAME("Control renderer"), NULL, &hr_),
          window_(this, &m_InterfaceLock, GetOwner(), &hr_),
          video_(this, &m_InterfaceLock, GetOwner(), &hr_) {
        window_.SetControlWindowPin(GetPin(0));
        video_.SetControlVideoPin(GetPin(0));
    }
    ~ControlRenderer() { window_.DoneWithWindow(); }
    // IVideoWindow and IBasicVideo are served by the two helper objects; every other interface
    // falls through to the renderer base.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IVideoWindow) return window_.NonDelegatingQueryInterface(riid, ppv);
        if (riid == IID_IBasicVideo) return video_.NonDelegatingQueryInterface(riid, ppv);
        return CBaseVideoRenderer::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckMediaType(const CMediaType* pmt) override { return display_.CheckMediaType(pmt); }
    // Keeps its own copy of the connected type; GetVideoFormat reads the format block of this
    // copy.
    HRESULT SetMediaType(const CMediaType* pmt) override {
        mt_ = *pmt;
        return NOERROR;
    }
    // Nothing is drawn; only the sample the renderer holds while paused matters, for
    // GetCurrentImage.
    HRESULT DoRenderSample(IMediaSample*) override { return NOERROR; }

    // Collects the result of the base and helper constructors; checked in SetUp.
    HRESULT hr_ = S_OK;
    CMediaType mt_;
    ControlWindow window_;
    ControlVideo video_;
    CImageDisplay display_;
};

ControlVideo::ControlVideo(ControlRenderer* renderer, CCritSec* lock, LPUNKNOWN outer, HRESULT* phr)
    : CBaseControlVideo(renderer, lock, NAME("Control video"), outer, phr), renderer_(renderer) {}

// Points into mt_'s format block, so it is meaningful only after SetMediaType, and only while mt_
// is not replaced.
VIDEOINFOHEADER* ControlVideo::GetVideoFormat() {
    return (VIDEOINFOHEADER*)renderer_->mt_.Format();
}

// The picture held while paused; none before the first frame arrives.
HRESULT ControlVideo::GetStaticImage(LONG* pBufferSize, LONG* pDIBImage) {
    // The sample comes back with a reference, released once copied; with no sample held,
    // E_UNEXPECTED.
    IMediaSample* sample = renderer_->GetCurrentSample();
    if (!sample) return E_UNEXPECTED;
    // CopyImage fills the caller's buffer; the current-image test shows it refuses a buffer one
    // byte too small with E_OUTOFMEMORY.
    HRESULT hr = CopyImage(sample, GetVideoFormat(), pBufferSize, (BYTE*)pDIBImage);
    sample->Release();
    return hr;
}

// A window of the test's own thread, to own the renderer's or take its input.
HWND plainWindow(const char* title, DWORD style, int x, int y) {
    // The class is registered on the first call only; if that fails, registered stays 0 and every
    // later call returns NULL.
    static const ATOM registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KelvaneControlTestPlain";
        return RegisterClassA(&wc);
    }();
    if (!registered) return NULL;
    // Unparented 400x300 window on the calling thread, so its queue is the test thread's and
    // PeekMessage can read what is posted to it.
    return CreateWindowExA(0, "KelvaneControlTestPlain", title, style, x, y, 400, 300, NULL, NULL,
                           NULL, NULL);
}

// GraphTest provides add, connect and control_; this fixture adds the renderer and its two
// interfaces.
class ControlClasses : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        // The fixture's own reference, held until TearDown, separate from any reference the graph
        // later takes.
        renderer_ = new ControlRenderer();
        renderer_->AddRef();
        ASSERT_EQ(S_OK, renderer_->hr_);
        renderer_->QueryInterface(IID_IVideoWindow, (void**)&window_);
        renderer_->QueryInterface(IID_IBasicVideo, (void**)&video_);
        ASSERT_TRUE(window_ && video_);
        // The window already exists before any connection, so window tests can send it messages.
        hwnd_ = renderer_->window_.GetWindowHWND();
        ASSERT_TRUE(IsWindow(hwnd_));
    }
    // Interface references go first, then the graph's, and the fixture's own reference last, so
    // the renderer outlives every other holder.
    void TearDown() override {
        if (video_) video_->Release();
        if (window_) window_->Release();
        GraphTest::TearDown(); // the graph's references first, then ours
        if (renderer_) renderer_->Release();
    }
    void connectSource() {
        // The source's frames are RGB24, the type the renderer's format block and GetCurrentImage
        // work from.
        source_ = add(FrameSource::create({MEDIASUBTYPE_RGB24, 3, 1, false}), L"Source");
        add(renderer_, L"Renderer");
        renderer_->AddRef(); // the fixture releases what it added
        ASSERT_EQ(S_OK, connect(source_, L"Output", renderer_, L"In"));
    }
    // Pauses the graph and waits until the renderer holds the first frame.
    void pauseOnFirstFrame() {
        // Pause can return S_FALSE while the transition is still under way; GetState waits up to
        // 5000 ms and gives S_OK only once it has finished.
        ASSERT_TRUE(SUCCEEDED(control_->Pause()));
        OAFilterState state;
        ASSERT_EQ(S_OK, control_->GetState(5000, &state));
        ASSERT_EQ(State_Paused, state);
    }

    ControlRenderer* renderer_ = nullptr;
    IBaseFilter* source_ = nullptr;
    IVideoWindow* window_ = nullptr;
    IBasicVideo* video_ = nullptr;
    HWND hwnd_ = nullptr;
};

TEST_F(ControlClasses, PropertiesWaitForAConnection) {
    LONG value = 0;
    OAHWND handle = 0;
    RECT rc;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, window_->put_WindowStyle(WS_OVERLAPPED));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, window_->get_Visible(&value));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, window_->SetWindowPosition(0, 0, 10, 10));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, window_->get_Owner(&handle));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, window_->put_MessageDrain(0));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, video_->get_VideoWidth(&value));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, video_->SetSourcePosition(0, 0, 1, 1));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, video_->GetCurrentImage(&value, NULL));
    // Nothing was stored on the way.
    renderer_->video_.GetSourceRect(&rc);
    // Still 16 wide, so the refused SetSourcePosition stored no rectangle.
    EXPECT_EQ(VideoSize, WIDTH(&rc));
}

TEST_F(ControlClasses, StylesChangeButVisibilityAndRefusedBitsDoNot) {
    connectSource();
    LONG style = 0, visible = 0;
    // Hidden first, so a WS_VISIBLE bit in the style put below would show up as a change.
    ASSERT_EQ(S_OK, window_->put_Visible(OAFALSE));
    ASSERT_EQ(S_OK, window_->put_WindowStyle(WS_POPUP | WS_BORDER | WS_VISIBLE));
    ASSERT_EQ(S_OK, window_->get_WindowStyle(&style));
    EXPECT_EQ(WS_POPUP | WS_BORDER, style & (WS_POPUP | WS_BORDER | WS_CAPTION));
    EXPECT_FALSE(style & WS_VISIBLE) << "a style change must not show the window";
    ASSERT_EQ(S_OK, window_->get_Visible(&visible));
    EXPECT_EQ(OAFALSE, visible);
    // Each refused bit, even beside an acceptable WS_POPUP, gets E_INVALIDARG and leaves the
    // stored style as it was.
    for (LONG refused : {WS_DISABLED, WS_HSCROLL, WS_VSCROLL, WS_MAXIMIZE, WS_MINIMIZE})
        EXPECT_EQ(E_INVALIDARG, window_->put_WindowStyle(WS_POPUP | refused)) << refused;
    ASSERT_EQ(S_OK, window_->get_WindowStyle(&style));
    EXPECT_EQ(WS_POPUP | WS_BORDER, style & (WS_POPUP | WS_BORDER | WS_CAPTION));

    ASSERT_EQ(S_OK, window_->put_WindowStyleEx(WS_EX_TOPMOST));
    ASSERT_EQ(S_OK, window_->get_WindowStyleEx(&style));
    EXPECT_TRUE(style & WS_EX_TOPMOST);
    ASSERT_EQ(S_OK, window_->put_Visible(OATRUE));
    ASSERT_EQ(S_OK, window_->get_Visible(&visible));
    EXPECT_EQ(OATRUE, visible);
    // 2 is neither OATRUE (-1) nor OAFALSE (0).
    EXPECT_EQ(E_INVALIDARG, window_->put_Visible(2));
}

// The flags the window keeps take OATRUE or OAFALSE only, and read back what
// was stored; before a connection they refuse like every other property.
TEST_F(ControlClasses, FlagsTakeTrueOrFalseOnly) {
    // Member pointers let one loop drive three put/get pairs through the same checks.
    struct Flag {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IVideoWindow::*put)(LONG);
        HRESULT (STDMETHODCALLTYPE IVideoWindow::*get)(LONG*);
    };
    const Flag flags[] = {
        {"AutoShow", &IVideoWindow::put_AutoShow, &IVideoWindow::get_AutoShow},
        {"BackgroundPalette", &IVideoWindow::put_BackgroundPalette,
         &IVideoWindow::get_BackgroundPalette},
        {"CursorHidden", &IVideoWindow::HideCursor, &IVideoWindow::IsCursorHidden},
    };
    IVideoWindow* w = window_;
    // Starts at 7, a value no get should report, so a get that wrote nothing would show.
    LONG value = 7;
    for (const Flag& f : flags)
        EXPECT_EQ(VFW_E_NOT_CONNECTED, (w->*f.put)(OATRUE)) << f.name;
    connectSource();
    for (const Flag& f : flags) {
        for (LONG set : {OATRUE, OAFALSE}) {
            ASSERT_EQ(S_OK, (w->*f.put)(set)) << f.name;
            ASSERT_EQ(S_OK, (w->*f.get)(&value)) << f.name;
            EXPECT_EQ(set, value) << f.name;
        }
        EXPECT_EQ(E_INVALIDARG, (w->*f.put)(2)) << f.name;
        ASSERT_EQ(S_OK, (w->*f.get)(&value)) << f.name;
        // The inner loop stored OATRUE then OAFALSE; the refused 2 must leave that last OAFALSE.
        EXPECT_EQ(OAFALSE, value) << f.name;
        EXPECT_EQ(E_POINTER, (w->*f.get)(NULL)) << f.name;
    }
}

TEST_F(ControlClasses, PositionRoundTripsTopLevelAndOwned) {
    connectSource();
    LONG l, t, w, h;
    // Arguments are left, top, width, height, and so are GetWindowPosition's results.
    ASSERT_EQ(S_OK, window_->SetWindowPosition(30, 40, 200, 150));
    ASSERT_EQ(S_OK, window_->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{30, 40, 200, 150}), (std::vector<LONG>{l, t, w, h}));
    // One edge at a time keeps the rest.
    ASSERT_EQ(S_OK, window_->put_Left(60));
    ASSERT_EQ(S_OK, window_->put_Height(90));
    ASSERT_EQ(S_OK, window_->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{60, 40, 200, 90}), (std::vector<LONG>{l, t, w, h}));
    // Zero width is refused, as is negative width just below; the width read back stays 200.
    EXPECT_EQ(E_INVALIDARG, window_->SetWindowPosition(0, 0, 0, 10));
    EXPECT_EQ(E_INVALIDARG, window_->put_Width(-5));
    ASSERT_EQ(S_OK, window_->get_Width(&w));
    EXPECT_EQ(200, w);

    // Owned, the position is in the owner's client coordinates both ways.
    HWND owner = plainWindow("Owner", WS_POPUP | WS_VISIBLE, 100, 50);
    ASSERT_TRUE(owner);
    POINT origin = {0, 0};
    ClientToScreen(owner, &origin);
    EXPECT_EQ(E_INVALIDARG, window_->put_Owner((OAHWND)0x7ffff001));
    ASSERT_EQ(S_OK, window_->put_Owner((OAHWND)owner));
    OAHWND got = 0;
    ASSERT_EQ(S_OK, window_->get_Owner(&got));
    EXPECT_EQ((OAHWND)owner, got);
    // The owner shows up as the window's GWLP_HWNDPARENT.
    EXPECT_EQ((LONG_PTR)owner, GetWindowLongPtr(hwnd_, GWLP_HWNDPARENT));
    ASSERT_EQ(S_OK, window_->SetWindowPosition(10, 20, 120, 80));
    ASSERT_EQ(S_OK, window_->GetWindowPosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{10, 20, 120, 80}), (std::vector<LONG>{l, t, w, h}));
    RECT screen;
    GetWindowRect(hwnd_, &screen);
    // Screen position is the owner's client origin plus the 10, 20 set above.
    EXPECT_EQ(origin.x + 10, screen.left);
    EXPECT_EQ(origin.y + 20, screen.top);
    // Top-level again: screen coordinates.
    ASSERT_EQ(S_OK, window_->put_Owner(0));
    EXPECT_EQ(0, GetWindowLongPtr(hwnd_, GWLP_HWNDPARENT));
    ASSERT_EQ(S_OK, window_->GetWindowPosition(&l, &t, &w, &h));
    // Reading back after losing the owner gives the same screen position as before, so dropping
    // the owner did not move the window.
    EXPECT_EQ(screen.left, l);
    EXPECT_EQ(screen.top, t);
    DestroyWindow(owner);
}

TEST_F(ControlClasses, FullScreenIsRefused) {
    connectSource();
    LONG mode = OATRUE;
    // Starts at OATRUE so the read must overwrite it.
    ASSERT_EQ(S_OK, window_->get_FullScreenMode(&mode));
    EXPECT_EQ(OAFALSE, mode);
    EXPECT_EQ(E_NOTIMPL, window_->put_FullScreenMode(OATRUE));
    ASSERT_EQ(S_OK, window_->get_FullScreenMode(&mode));
    EXPECT_EQ(OAFALSE, mode);
}

// Keyboard and mouse input goes to the drain instead of the window; the
// owner's system messages reach the window procedure, others do not.
TEST_F(ControlClasses, InputGoesToTheDrainAndOwnerMessagesToTheWindow) {
    connectSource();
    HWND drain = plainWindow("Drain", WS_POPUP, 0, 0);
    ASSERT_TRUE(drain);
    ASSERT_EQ(S_OK, window_->put_MessageDrain((OAHWND)drain));
    OAHWND got = 0;
    ASSERT_EQ(S_OK, window_->get_MessageDrain(&got));
    EXPECT_EQ((OAHWND)drain, got);
    // SendMessage on the window's procedure; the forwarded input lands in the drain's queue, owned
    // by this thread.
    SendMessage(hwnd_, WM_KEYDOWN, 'K', 0);
    SendMessage(hwnd_, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4));
    SendMessage(hwnd_, WM_USER + 7, 0, 0); // not input: the window's own
    std::vector<MSG> drained;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    MSG msg;
    // Waits up to 5 seconds for two forwarded messages, sleeping 5 ms while the queue is empty;
    // their order is checked below.
    while (drained.size() < 2 && std::chrono::steady_clock::now() < end) {
        if (!PeekMessage(&msg, drain, 0, 0, PM_REMOVE))
            Sleep(5);
        else if (msg.message != WM_PAINT) // the drain's own, not forwarded
            drained.push_back(msg);
    }
    ASSERT_EQ(2u, drained.size());
    EXPECT_EQ((UINT)WM_KEYDOWN, drained[0].message);
    EXPECT_EQ((WPARAM)'K', drained[0].wParam);
    EXPECT_EQ((UINT)WM_LBUTTONDOWN, drained[1].message);
    EXPECT_EQ(MAKELPARAM(3, 4), drained[1].lParam);
    EXPECT_TRUE(renderer_->window_.saw(WM_USER + 7));

    // A WM_DISPLAYCHANGE passed in as an owner message reaches the procedure; the user message
    // below does not.
    EXPECT_EQ(S_OK, window_->NotifyOwnerMessage((OAHWND)drain, WM_DISPLAYCHANGE, 32, 0));
    EXPECT_TRUE(renderer_->window_.saw(WM_DISPLAYCHANGE));
    EXPECT_EQ(S_OK, window_->NotifyOwnerMessage((OAHWND)drain, WM_USER + 9, 0, 0));
    EXPECT_FALSE(renderer_->window_.saw(WM_USER + 9));

    // Without a drain the window keeps its input.
    ASSERT_EQ(S_OK, window_->put_MessageDrain(0));
    SendMessage(hwnd_, WM_KEYDOWN, 'L', 0);
    // The key went to the window's own procedure, so the drain's queue holds no key message.
    EXPECT_FALSE(PeekMessage(&msg, drain, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    DestroyWindow(drain);
}

TEST_F(ControlClasses, RectanglesDefaultSetAndRefuseWhatDoesNotFit) {
    connectSource();
    LONG l, t, w, h;
    // Read from the connected type's format, hence 16x16.
    ASSERT_EQ(S_OK, video_->GetVideoSize(&w, &h));
    EXPECT_EQ(VideoSize, w);
    EXPECT_EQ(VideoSize, h);
    EXPECT_EQ(S_OK, video_->IsUsingDefaultSource());
    EXPECT_EQ(S_OK, video_->IsUsingDefaultDestination());

    ASSERT_EQ(S_OK, video_->SetSourcePosition(2, 3, 8, 6));
    ASSERT_EQ(S_OK, video_->GetSourcePosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{2, 3, 8, 6}), (std::vector<LONG>{l, t, w, h}));
    EXPECT_EQ(S_FALSE, video_->IsUsingDefaultSource());
    // Source becomes {4, 3, 12, 9}, still inside the 16x16 video.
    ASSERT_EQ(S_OK, video_->put_SourceLeft(4)); // moves, keeping the width
    ASSERT_EQ(S_OK, video_->GetSourcePosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{4, 3, 8, 6}), (std::vector<LONG>{l, t, w, h}));
    // The destination is not bounded by the video: it may start off the left and be far larger.
    ASSERT_EQ(S_OK, video_->SetDestinationPosition(-10, 5, 640, 480));
    ASSERT_EQ(S_OK, video_->GetDestinationPosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{-10, 5, 640, 480}), (std::vector<LONG>{l, t, w, h}));
    // Snapshot so the refused changes below can be shown not to notify the renderer.
    const int updates = renderer_->video_.updates;

    struct Refused {
        const char* what;
        HRESULT (*apply)(IBasicVideo*);
    };
    // E.g. left 10 plus width 7 reaches 17, past 16; moving the 6-high source to top 11 puts its
    // bottom at 17.
    const Refused refused[] = {
        {"source past the right", [](IBasicVideo* v) { return v->SetSourcePosition(10, 0, 7, 4); }},
        {"source above the top", [](IBasicVideo* v) { return v->SetSourcePosition(0, -1, 4, 4); }},
        {"empty source", [](IBasicVideo* v) { return v->SetSourcePosition(0, 0, 0, 4); }},
        {"negative source height", [](IBasicVideo* v) { return v->put_SourceHeight(-2); }},
        {"source moved off the video", [](IBasicVideo* v) { return v->put_SourceTop(11); }},
        {"empty destination", [](IBasicVideo* v) { return v->put_DestinationWidth(0); }},
        {"negative destination",
         [](IBasicVideo* v) { return v->SetDestinationPosition(0, 0, 10, -10); }}};
    for (const Refused& r : refused)
        EXPECT_EQ(E_INVALIDARG, r.apply(video_)) << r.what;
    // Nothing changed, and the renderer heard of no change.
    ASSERT_EQ(S_OK, video_->GetSourcePosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{4, 3, 8, 6}), (std::vector<LONG>{l, t, w, h}));
    ASSERT_EQ(S_OK, video_->GetDestinationPosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{-10, 5, 640, 480}), (std::vector<LONG>{l, t, w, h}));
    EXPECT_EQ(updates, renderer_->video_.updates);

    // Restoring the defaults sets both rectangles back to whole().
    ASSERT_EQ(S_OK, video_->SetDefaultSourcePosition());
    ASSERT_EQ(S_OK, video_->SetDefaultDestinationPosition());
    EXPECT_EQ(S_OK, video_->IsUsingDefaultSource());
    EXPECT_EQ(S_OK, video_->IsUsingDefaultDestination());
    ASSERT_EQ(S_OK, video_->GetSourcePosition(&l, &t, &w, &h));
    EXPECT_EQ((std::vector<LONG>{0, 0, VideoSize, VideoSize}), (std::vector<LONG>{l, t, w, h}));
}

// The current image is a bottom-up DIB of the source rectangle of the frame
// held while paused.
TEST_F(ControlClasses, CurrentImageIsTheSourceRectangleOfThePausedFrame) {
    connectSource();
    LONG size = 0;
    // A 3x2 source rectangle starting at column 5, row 4.
    ASSERT_EQ(S_OK, video_->SetSourcePosition(5, 4, 3, 2));
    ASSERT_EQ(S_OK, video_->GetCurrentImage(&size, NULL));
    // A 3-pixel RGB24 row is 9 bytes, padded to 12.
    EXPECT_EQ(LONG(sizeof(BITMAPINFOHEADER) + 2 * 12), size);
    // Rounded up by one LONG so the vector holds at least size bytes.
    std::vector<LONG> buffer(size / sizeof(LONG) + 1);
    LONG bytes = size;
    // Before pausing there is no held frame to copy.
    EXPECT_EQ(VFW_E_NOT_PAUSED, video_->GetCurrentImage(&bytes, buffer.data()));

    pauseOnFirstFrame();
    // Give the held frame a picture that tells every pixel apart: blue is
    // the column, green the row from the top (the frame is bottom-up).
    IMediaSample* held = renderer_->GetCurrentSample();
    ASSERT_TRUE(held);
    BYTE* bits = NULL;
    held->GetPointer(&bits);
    for (int y = 0; y < VideoSize; y++)
        for (int x = 0; x < VideoSize; x++) {
            // Rows are 16 * 3 = 48 bytes, already a multiple of 4, so no padding; picture row y
            // sits at memory row 15 - y.
            BYTE* p = bits + (VideoSize - 1 - y) * VideoSize * 3 + x * 3;
            p[0] = BYTE(x), p[1] = BYTE(y), p[2] = 0x5A;
        }
    held->Release();

    // One byte short of the size reported above is refused.
    bytes = size - 1;
    EXPECT_EQ(E_OUTOFMEMORY, video_->GetCurrentImage(&bytes, buffer.data()));
    bytes = size;
    ASSERT_EQ(S_OK, video_->GetCurrentImage(&bytes, buffer.data()));
    EXPECT_EQ(size, bytes);
    BITMAPINFOHEADER header;
    std::memcpy(&header, buffer.data(), sizeof(header));
    EXPECT_EQ(3, header.biWidth);
    EXPECT_EQ(2, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(DWORD(BI_RGB), header.biCompression);
    // Two 12-byte padded rows.
    EXPECT_EQ(24u, header.biSizeImage);
    const BYTE* pixels = (const BYTE*)buffer.data() + sizeof(header);
    // Row 0 of the DIB is the bottom of the rectangle: picture row 5.
    for (int row = 0; row < 2; row++)
        for (int x = 0; x < 3; x++) {
            // DIB row 1 is picture row 4, hence green 5 - row; blue is the column, offset by the
            // rectangle's left edge 5.
            const BYTE* p = pixels + row * 12 + x * 3;
            EXPECT_EQ(5 + x, p[0]) << row << "," << x;
            EXPECT_EQ(5 - row, p[1]) << row << "," << x;
            EXPECT_EQ(0x5A, p[2]);
        }

    // Once running the graph is no longer paused, so the image is refused again.
    ASSERT_TRUE(SUCCEEDED(control_->Run()));
    bytes = size;
    EXPECT_EQ(VFW_E_NOT_PAUSED, video_->GetCurrentImage(&bytes, buffer.data()));
}

} // namespace
