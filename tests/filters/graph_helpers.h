// Helpers for driving graphs the way the hosts do: filters by friendly name,
// pins by name, running until completion.
#pragma once
#include <dshow.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

namespace kvfilters {

// Releases on scope exit; a thin owner for interface pointers in tests.
template <typename T> class Ptr {
public:
    Ptr() = default;
    explicit Ptr(T* p) : p_(p) {}
    ~Ptr() { reset(); }
    Ptr(const Ptr&) = delete;
    Ptr& operator=(const Ptr&) = delete;
    void reset(T* p = nullptr) {
        if (p_) p_->Release();
        p_ = p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// COM on the test thread, a new graph and its control interfaces.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance of the entry with this friendly name (null when absent).
    IBaseFilter* create(REFCLSID category, const wchar_t* name);
    IBaseFilter* add(REFCLSID category, const wchar_t* name, const wchar_t* as);
    IBaseFilter* addFilter(IBaseFilter* filter, const wchar_t* as);
    // The pin with this name (null when absent), with a reference.
    static IPin* pin(IBaseFilter* filter, const wchar_t* name);
    HRESULT connect(IBaseFilter* from, const wchar_t* out, IBaseFilter* to, const wchar_t* in);
    // Loads a file into a source filter through IFileSourceFilter.
    static HRESULT load(IBaseFilter* source, const std::string& path);
    // Runs until EC_COMPLETE or the time-out; returns the last event code
    // (EC_COMPLETE on success, 0 on time-out).
    LONG runToCompletion(int timeoutMs);

    Ptr<IGraphBuilder> graph_;
    Ptr<IMediaControl> control_;
    Ptr<IMediaEvent> events_;

private:
    std::vector<IBaseFilter*> owned_;
};

std::wstring widen(const std::string& text);

} // namespace kvfilters
