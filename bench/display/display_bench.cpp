// The live display path at camera rate: a virtual camera playing a
// 1920x1080 clip in a loop, "Ridgemark Filter", and the platform's video
// renderer drawing into a real window. Reports what the renderer's quality
// figures say (IQualProp) and, from a wrapper around the window's
// presenter, how long each draw took and how long a frame waited between
// being handed over and reaching the screen.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" kvdisplay_bench [--seconds N] [--clip PATH]
//
// Without --clip, a 10 s 1920x1080 clip at 30 frames per second is made
// with the ffmpeg tool in the temporary folder.
#include "filter_ids.h"

#include <dshow.h>
#include <media/device_catalog.h>
#include <media/video_presenter.h>
#include <objbase.h>
#include <qualprop.h>
#include <ui/testing.h>
#include <ui/winuser.h>
#include <win32/kernel.h>
#include <win32/text_std.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The same name registers the virtual camera, finds it again in camera() by comparing each
// device's FriendlyName, and unregisters it in main, so all three must see the same string.
constexpr const wchar_t* kCameraName = L"Display Bench Cam";

// Draw times and hand-over-to-screen waits, as the presenter reports them.
struct DrawLog : kv::VideoDrawObserver {
    // Serialises every field below: presentFrame writes hand-over stamps, the draw callbacks read
    // them and append, setDrawObserver swaps renderer, and run() reads the vectors while printing.
    std::mutex lock;
    // The observer the renderer installed through the wrapper's setDrawObserver. Reports are
    // forwarded to it after logging, so the renderer still gets its own draw and skip notices.
    kv::VideoDrawObserver* renderer = nullptr;
    // A ring of 64 hand-over stamps indexed by sequence modulo 64, so sequences 2, 66 and 130
    // share slot 2. A wait is only measured right while fewer than 64 frames lie between a frame's
    // hand-over and its draw report.
    std::vector<Clock::time_point> handedOver = std::vector<Clock::time_point>(64);
    // One entry per frameDrawn call: drawMs holds the draw time in milliseconds (0.0042 s becomes
    // 4.2), and waitMs holds the time from that frame's stamp to the report.
    std::vector<double> drawMs, waitMs;

    void frameDrawn(std::uint64_t sequence, double drawSeconds) override {
        std::lock_guard<std::mutex> hold(lock);
        drawMs.push_back(1e3 * drawSeconds);
        const std::chrono::duration<double, std::milli> wait =
            Clock::now() - handedOver[sequence % handedOver.size()];
        waitMs.push_back(wait.count());
        // The forward happens with the lock held, so the renderer's callback must not call
        // setDrawObserver, which takes the same non-recursive mutex.
        if (renderer) renderer->frameDrawn(sequence, drawSeconds);
    }
    // Skipped frames only go on to the renderer. Their stamp stays in the ring until a later
    // sequence reuses the slot.
    void frameSkipped(std::uint64_t sequence) override {
        std::lock_guard<std::mutex> hold(lock);
        if (renderer) renderer->frameSkipped(sequence);
    }
};

// Shared by every LoggingPresenter, so all wrappers log into one set of vectors and share one
// renderer slot.
DrawLog g_log;
// The factory the UI layer installed, kept by main before replacing it, so the replacement can
// still build the real presenter.
kv::VideoPresenterFactory g_window = nullptr;

// The window's presenter, with the draw reports going through g_log.
class LoggingPresenter final : public kv::VideoPresenter {
public:
    // Takes ownership of inner and points its draw reports at g_log instead of at whoever would
    // have observed it directly.
    explicit LoggingPresenter(kv::VideoPresenter* inner) : inner_(inner) {
        inner_->setDrawObserver(&g_log);
    }
    // This runs before the inner_ member is destroyed, so the presenter stops reporting into g_log
    // before it is deleted.
    ~LoggingPresenter() override { inner_->setDrawObserver(nullptr); }
    // The inner scope releases the lock before handing the frame on. The stamp is taken first, so
    // the measured wait covers everything inner's presentFrame and later drawing do.
    void presentFrame(const kv::VideoFrameView& frame) override {
        {
            std::lock_guard<std::mutex> hold(g_log.lock);
            g_log.handedOver[frame.sequence % g_log.handedOver.size()] = Clock::now();
        }
        inner_->presentFrame(frame);
    }
    // The window calls below pass straight through to the real presenter.
    void setNativeSize(int w, int h) override { inner_->setNativeSize(w, h); }
    void setCaption(const wchar_t* caption) override { inner_->setCaption(caption); }
    void setOwner(HWND owner) override { inner_->setOwner(owner); }
    void setStyle(LONG style) override { inner_->setStyle(style); }
    void setPosition(LONG l, LONG t, LONG w, LONG h) override { inner_->setPosition(l, t, w, h); }
    void getPosition(LONG* l, LONG* t, LONG* w, LONG* h) override {
        inner_->getPosition(l, t, w, h);
    }
    void setVisible(bool visible) override { inner_->setVisible(visible); }
    bool isVisible() override { return inner_->isVisible(); }
    // The observer is not passed to inner_, which stays pointed at g_log. The caller is reached
    // through DrawLog's forwarding.
    void setDrawObserver(kv::VideoDrawObserver* observer) override {
        std::lock_guard<std::mutex> hold(g_log.lock);
        g_log.renderer = observer;
    }

private:
    std::unique_ptr<kv::VideoPresenter> inner_;
};

// Holds one COM reference and releases it at scope end, on every return path. out() hands the
// address of p to calls that fill a void** out parameter. Each instance must be the only owner of
// what p holds.
template <class T> struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
    void** out() { return reinterpret_cast<void**>(&p); }
};

// Prints the HRESULT in hex, or 0 when none is given, and returns 1 so callers can write return
// fail(...).
int fail(const char* what, HRESULT hr = S_OK) {
    std::fprintf(stderr, "kvdisplay_bench: %s (0x%08lx)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

// The first pin of the filter that points this way.
IPin* pinOf(IBaseFilter* filter, PIN_DIRECTION wanted) {
    Released<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins.p))) return nullptr;
    // The matching pin keeps the reference Next gave it, so the caller owns it. Other pins are
    // released. The result is null when enumeration can't start or no pin points the wanted way.
    for (IPin* pin = nullptr; pins.p->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) return pin;
        pin->Release();
    }
    return nullptr;
}

HRESULT connect(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
    // Both pins are released whatever Connect returns. Connect may place intermediate filters
    // between them.
    Released<IPin> out{pinOf(from, PINDIR_OUTPUT)}, in{pinOf(to, PINDIR_INPUT)};
    if (!out.p || !in.p) return E_FAIL;
    return graph->Connect(out.p, in.p);
}

// Returns the first video input device whose FriendlyName equals name, with a reference the caller
// owns. It returns null when the enumerator can't be made, the category is empty (anything but
// S_OK), or nothing matches.
IBaseFilter* camera(const wchar_t* name) {
    Released<ICreateDevEnum> devices;
    Released<IEnumMoniker> monikers;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, devices.out())) ||
        devices.p->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers.p, 0) != S_OK)
        return nullptr;
    for (IMoniker* moniker = nullptr; monikers.p->Next(1, &moniker, nullptr) == S_OK;) {
        // Releases each moniker on every path, including continue and return.
        Released<IMoniker> hold{moniker};
        Released<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.out()))) continue;
        VARIANT var;
        VariantInit(&var);
        // The type is checked before wcscmp, because only a VT_BSTR variant has a string to
        // compare. VariantClear then frees it.
        const bool match = SUCCEEDED(bag.p->Read(L"FriendlyName", &var, nullptr)) &&
                           var.vt == VT_BSTR && std::wcscmp(var.bstrVal, name) == 0;
        VariantClear(&var);
        IBaseFilter* filter = nullptr;
        // If the name matches but binding fails, the search goes on with the next device.
        if (match && SUCCEEDED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                     reinterpret_cast<void**>(&filter))))
            return filter;
    }
    return nullptr;
}

// "Ridgemark Filter" from its module, without touching the registry.
IBaseFilter* ridgemark() {
    // Calls the module's DllGetClassObject directly with the filter's class id, so no registry
    // lookup is needed. The module is not unloaded here, so the filter's code stays mapped while
    // the filter lives.
    HMODULE module = LoadLibraryA(KV_RIDGEMARK_MODULE);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    constexpr GUID kRidgemark = {
        0x71cefaa4, 0xd18e, 0x48ac, {0xb3, 0xcb, 0x79, 0x0d, 0x36, 0x11, 0x6d, 0x03}};
    Released<IClassFactory> factory;
    IBaseFilter* filter = nullptr;
    if (!entry || FAILED(entry(kRidgemark, IID_IClassFactory, factory.out())) ||
        FAILED(
            factory.p->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
        return nullptr;
    return filter;
}

// Reuses a clip already at the fixed temporary path. Otherwise ffmpeg renders 10 s of testsrc2 at
// 30 fps (300 frames) as MPEG-4 in AVI. The path is single-quoted for the shell, and a nonzero
// exit gives an empty string.
std::string makeClip() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "kvdisplay_bench_1080p30.avi").string();
    if (std::filesystem::exists(path)) return path;
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i "
                                "testsrc2=size=1920x1080:rate=30 -t 10 -c:v mpeg4 -q:v 4 '" +
                                path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// Sorts a copy, so the log's order is kept. The index is floor(p·n) clamped to n−1: with 250
// samples, p=0.99 picks index 247 and p=1.0 clamps 250 to 249, the maximum. An empty vector gives
// 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

int run(int seconds, const std::string& clip) {
    // The camera is given the clip as "file:" plus its absolute path, so a relative --clip still
    // resolves after registration.
    HRESULT hr = kv::media::registerVirtualCaptureDevice(
        kCameraName, kCameraName, kv::filters::CLSID_KvVideoCapture,
        kv::toWide("file:" + std::filesystem::absolute(clip).string()).c_str());
    if (FAILED(hr)) return fail("cannot register the virtual camera", hr);
    Released<IGraphBuilder> graph;
    // Wrapped so every early return below releases whatever was created. The camera is looked up
    // by the name just registered.
    Released<IBaseFilter> source{camera(kCameraName)}, edges{ridgemark()}, renderer;
    if (!source.p) return fail("virtual camera not found");
    if (!edges.p) return fail("cannot load " KV_RIDGEMARK_MODULE);
    if (FAILED(hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, graph.out())) ||
        FAILED(hr = CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, renderer.out())))
        return fail("cannot create the graph or the renderer", hr);
    // Filters must be in the graph before their pins can be connected.
    graph.p->AddFilter(source.p, L"Camera");
    graph.p->AddFilter(edges.p, L"Ridgemark");
    graph.p->AddFilter(renderer.p, L"Renderer");
    if (FAILED(hr = connect(graph.p, source.p, edges.p)) ||
        FAILED(hr = connect(graph.p, edges.p, renderer.p)))
        return fail("cannot connect camera -> Ridgemark Filter -> Video Renderer", hr);
    Released<IMediaControl> control;
    Released<IQualProp> quality;
    graph.p->QueryInterface(IID_IMediaControl, control.out());
    // IQualProp comes from the renderer filter, not from the graph.
    renderer.p->QueryInterface(IID_IQualProp, quality.out());
    if (!control.p || !quality.p) return fail("no IMediaControl or IQualProp");

    // Once running, this thread keeps pumping UI events until the deadline, so the window can
    // process its drawing work meanwhile.
    if (FAILED(hr = control.p->Run())) return fail("cannot run the graph", hr);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end)
        kvui::test::processEvents(20);
    // The last pump after Stop lets pending window work finish before the figures are read.
    control.p->Stop();
    kvui::test::processEvents(100);

    // Zero defaults, so a getter that fails prints 0.
    int drawn = 0, dropped = 0, rate = 0, jitter = 0, offset = 0, deviation = 0;
    quality.p->get_FramesDrawn(&drawn);
    quality.p->get_FramesDroppedInRenderer(&dropped);
    quality.p->get_AvgFrameRate(&rate);
    quality.p->get_Jitter(&jitter);
    quality.p->get_AvgSyncOffset(&offset);
    quality.p->get_DevSyncOffset(&deviation);
    // Held through the printing, so no late draw report changes the vectors while they are
    // averaged or copied for sorting.
    std::lock_guard<std::mutex> hold(g_log.lock);
    std::printf("clip                      %s\n", clip.c_str());
    std::printf("seconds                   %d\n", seconds);
    std::printf("frames drawn              %d\n", drawn);
    std::printf("frames dropped            %d\n", dropped);
    // IQualProp gives the rate in hundredths of a frame per second: 2997 prints as 29.97 fps.
    std::printf("average frame rate        %.2f fps\n", rate / 100.0);
    std::printf("jitter                    %d ms\n", jitter);
    std::printf("time stamp to screen      %d ms mean, %d ms deviation\n", offset, deviation);
    std::printf("draw time                 %.3f ms mean, %.3f ms p99, %.3f ms max\n",
                mean(g_log.drawMs), percentile(g_log.drawMs, 0.99), percentile(g_log.drawMs, 1.0));
    std::printf("handed over to screen     %.3f ms mean, %.3f ms p99\n", mean(g_log.waitMs),
                percentile(g_log.waitMs, 0.99));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    std::string clip;
    for (int i = 1; i < argc; ++i) {
        // --seconds is clamped to at least 1, so "0" or a non-number gives 1 s. A flag without its
        // value, or any other argument, prints usage and exits with 2.
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--clip") && i + 1 < argc)
            clip = argv[++i];
        else
            return std::fprintf(stderr, "usage: kvdisplay_bench [--seconds N] [--clip PATH]\n"), 2;
    }
    // A clip is only made when --clip was not given.
    if (clip.empty() && (clip = makeClip()).empty()) return fail("cannot make the clip (ffmpeg)");
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return fail("COM");
    GetSystemMetrics(SM_CXSCREEN); // starts the UI layer, which installs the window's presenter
    // Read after the UI layer has started, so it holds that layer's presenter factory.
    g_window = kv::videoPresenterFactory();
    if (!g_window) return fail("no video window");
    // Every presenter created from here on is wrapped. A null from the original factory stays
    // null.
    kv::setVideoPresenterFactory([]() -> kv::VideoPresenter* {
        kv::VideoPresenter* inner = g_window();
        return inner ? new LoggingPresenter(inner) : nullptr;
    });
    // The status is kept so the camera is unregistered even when run fails. CoUninitialize comes
    // after run has returned, so its Released wrappers have already let go of their COM objects.
    const int status = run(seconds, clip);
    kv::media::unregisterVirtualCaptureDevice(kCameraName);
    CoUninitialize();
    return status;
}
