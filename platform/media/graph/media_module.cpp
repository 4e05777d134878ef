// kvmedia as a system module: DllGetClassObject serves the platform's
// classes (graph manager, mapper, device enumerator, capture graph builder,
// clock, memory allocator) and every built-in filter, so COM finds them with
// an empty registry.
#include "graph/capture_builder.h"
#include "graph/device_enum.h"
#include "graph/filter_graph.h"
#include "media/builtin_filters.h"

namespace kv::media {
namespace {

struct PlatformClass {
    const CLSID* clsid;
    LPFNNewCOMObject create;
};

const PlatformClass kPlatformClasses[] = {
    {&CLSID_FilterGraph, FilterGraph::CreateInstance},
    {&CLSID_FilterGraphNoThread, FilterGraph::CreateInstance},
    {&CLSID_FilterMapper2, createFilterMapper},
    {&CLSID_FilterMapper, createFilterMapper},
    {&CLSID_SystemDeviceEnum, createSystemDeviceEnum},
    {&CLSID_CaptureGraphBuilder2, createCaptureGraphBuilder},
    {&CLSID_SystemClock, CSystemClock::CreateInstance},
    {&CLSID_MemoryAllocator, CMemAllocator::CreateInstance},
};

LPFNNewCOMObject creatorOf(REFCLSID clsid) {
    for (const PlatformClass& c : kPlatformClasses)
        if (IsEqualCLSID(*c.clsid, clsid)) return c.create;
    BuiltinFilter builtin;
    return findBuiltinFilter(clsid, &builtin) ? builtin.create : nullptr;
}

class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(LPFNNewCOMObject create) : create_(create) {}
    virtual ~ClassFactory() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = NULL;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = (IClassFactory*)this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++ref_; }
    STDMETHODIMP_(ULONG) Release() override {
        LONG ref = --ref_;
        if (ref == 0) delete this;
        return (ULONG)ref;
    }
    STDMETHODIMP CreateInstance(LPUNKNOWN outer, REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = NULL;
        if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
        return KvCreateObject(create_, outer, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<LONG> ref_{0};
    LPFNNewCOMObject create_;
};

} // namespace
} // namespace kv::media

extern "C" KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                     void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = NULL;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    LPFNNewCOMObject create = kv::media::creatorOf(rclsid);
    if (!create) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) kv::media::ClassFactory(create);
    if (!factory) return E_OUTOFMEMORY;
    return factory->QueryInterface(riid, ppv);
}

// The platform module stays loaded for the life of the process: programs
// link it directly, and its tables (built-in filters, device probe, video
// presenter factory) must not be lost to an unload and reload.
extern "C" KV_MODULE_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
