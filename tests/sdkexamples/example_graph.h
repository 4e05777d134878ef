// Graphs of the example filter modules as a program meets them: modules
// registered with a regsvr32 program, filters created by class through the
// registry, connected pin to pin and run to the end.
#pragma once
#include <dshow.h>

#include <string>
#include <vector>

namespace sdkexamples {

// Runs `regsvr32 /s [/u] MODULE` with the given program; its exit status.
int regsvr32(const std::string& program, const std::string& module, bool unregister = false);

// A reference that releases what it holds.
template <class T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() {
        if (p_) p_->Release();
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() { return &p_; }
    void** outVoid() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// A filter graph with its control and event interfaces; COM is initialised
// for the graph's lifetime.
class Graph {
public:
    Graph();
    ~Graph();
    bool ok() const { return builder_.get() && control_.get() && events_.get(); }
    IGraphBuilder* builder() const { return builder_.get(); }
    // Creates a filter by class and adds it; null (and a test failure) when
    // either fails. The graph keeps the filter.
    IBaseFilter* add(REFCLSID clsid, const wchar_t* name);
    // Adds a filter made here; takes over the caller's reference.
    IBaseFilter* add(IBaseFilter* filter, const wchar_t* name);
    // Connects the first free output of `from` straight to the first free
    // input of `to`.
    HRESULT connect(IBaseFilter* from, IBaseFilter* to);
    // Runs until the graph completes (the EC_COMPLETE code, or another
    // event code or 0 on timeout), then stops it.
    LONG runToEnd(long timeoutMs = 10000);

private:
    // Declared first: COM ends after the graph's references are gone.
    struct ComScope {
        bool started = SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
        ~ComScope() {
            if (started) CoUninitialize();
        }
    } com_;
    Ref<IGraphBuilder> builder_;
    Ref<IMediaControl> control_;
    Ref<IMediaEvent> events_;
    std::vector<IBaseFilter*> filters_;
};

IPin* freePin(IBaseFilter* filter, PIN_DIRECTION direction); // with a reference

// The example tone, put through the example volume at `gainPercent` and
// written by the example WAV writer to `wavPath`; gtest failures on the way.
void runToneThroughVolume(long gainPercent, const std::string& wavPath);
// Checks a file written that way: a RIFF header describing 16-bit mono PCM
// at the tone's rate, and each of the tone's samples scaled and clipped.
void expectToneFile(const std::string& wavPath, long gainPercent);

// Runs `graphrun --source "SDK Example Test Picture" --filter "SDK Example
// Gain"` with the given graphrun program, writing frames 1 and 7 as PNG, and
// checks that every frame went through and that both pictures are the test
// picture at the gain's 50%, pixel by pixel.
void expectGraphrunShowsTheDimmedPicture(const std::string& graphrun);

} // namespace sdkexamples
