// The module entry points a filter module gets from the base classes: the
// class factory over g_Templates, DllGetClassObject, DllCanUnloadNow, and the
// process attach/detach calls, run when the module is loaded and unloaded.
#include "streams.h"

// Set at process attach and used to load dialogs and strings from this module.
HINSTANCE g_hInst = NULL;
DWORD g_amPlatform = 0;

// The value the attach call stores in g_amPlatform.
#define VER_PLATFORM_WIN32_NT 2

namespace {

// Each DllGetClassObject call makes its own factory, bound to the matching template. m_cRef starts
// at 0; the caller's AddRef brings it to 1, and the Release that reaches 0 deletes the factory.
class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate)
        : CBaseObject(NAME("Class factory")), m_cRef(0), m_pTemplate(pTemplate) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        CheckPointer(ppv, E_POINTER);
        *ppv = NULL;
        if (riid == IID_IClassFactory || riid == IID_IUnknown) {
            *ppv = (IClassFactory*)this;
            AddRef();
            return NOERROR;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++m_cRef; }
    STDMETHODIMP_(ULONG) Release() override {
        LONG ref = --m_cRef;
        if (ref == 0) delete this;
        return (ULONG)ref;
    }

    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) override {
        CheckPointer(pv, E_POINTER);
        *pv = NULL;
        // An aggregating outer object must ask for our IUnknown.
        if (pUnkOuter != NULL && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        // Creation is handed to KvCreateObject with the template's creation function.
        return KvCreateObject(m_pTemplate->m_lpfnNew, pUnkOuter, riid, pv);
    }

    // m_cLocked is static, so locks from every factory add to one count, and DllCanUnloadNow
    // refuses while that count is positive.
    STDMETHODIMP LockServer(BOOL fLock) override {
        if (fLock)
            ++m_cLocked;
        else
            --m_cLocked;
        return NOERROR;
    }

    static BOOL IsLocked() { return m_cLocked > 0; }

private:
    std::atomic<LONG> m_cRef;
    const CFactoryTemplate* m_pTemplate;
    static std::atomic<LONG> m_cLocked;
};

std::atomic<LONG> CClassFactory::m_cLocked{0};

// Calls each template's init function in table order, with TRUE on load and FALSE on unload.
// Templates without an init function are skipped.
void CallInitRoutines(BOOL bLoading) {
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (pT->m_lpfnInit) (*pT->m_lpfnInit)(bLoading, pT->m_ClsID);
    }
}

// Process attach when the module is loaded, detach when it is unloaded.
struct ModuleAttachment {
    // Runs while this module's globals are constructed. The module handle is found from the
    // address of one of its own globals; the destructor later passes the handle stored in g_hInst.
    ModuleAttachment() {
        DllEntryPoint(KvModuleFromAddress((const void*)&g_hInst), DLL_PROCESS_ATTACH, NULL);
    }
    ~ModuleAttachment() { DllEntryPoint(g_hInst, DLL_PROCESS_DETACH, NULL); }
};
ModuleAttachment g_attachment;

} // namespace

// Only attach and detach do any work, and the result is TRUE in every case.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID) {
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        g_hInst = hInstance;
        g_amPlatform = VER_PLATFORM_WIN32_NT;
        CallInitRoutines(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        CallInitRoutines(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv) {
    CheckPointer(pv, E_POINTER);
    *pv = NULL;
    // Only IUnknown or IClassFactory can be asked for here.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    // The first template whose class matches is used, and the new factory is returned holding one
    // reference.
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (pT->IsClassID(rClsID)) {
            auto* pFactory = new (std::nothrow) CClassFactory(pT);
            if (!pFactory) return E_OUTOFMEMORY;
            pFactory->AddRef();
            *pv = (IClassFactory*)pFactory;
            return NOERROR;
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    // S_OK only when no lock is held and no base object is alive.
    return CClassFactory::IsLocked() || CBaseObject::ObjectsActive() ? S_FALSE : S_OK;
}
