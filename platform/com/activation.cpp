// Object creation. A class is looked up, in this order, among the class
// objects registered at run time, in the registry (InprocServer32), and in
// the system modules.
#include "com_internal.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One entry per successful CoRegisterClassObject call. The entry holds one reference on object
// until it is revoked. owner is the registering thread, so that thread's last CoUninitialize can
// revoke the entry. used records whether the entry has been handed out, which matters only for
// REGCLS_SINGLEUSE.
struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    DWORD flags;
    std::thread::id owner;
    bool used = false;
};

std::mutex g_mutex;
std::vector<Registration> g_registrations;
// Cookies start at 1 and count up, so the 0 that CoRegisterClassObject writes on failure is not a
// cookie it has handed out.
DWORD g_nextCookie = 1;

// The registered class object for a class, with a reference, or null.
IUnknown* findRegistered(REFCLSID clsid, DWORD context) {
    std::lock_guard lock(g_mutex);
    // The first matching entry in registration order wins. The context matches when any bit
    // overlaps: an entry registered for CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER answers a
    // request for CLSCTX_INPROC_SERVER alone.
    for (Registration& r : g_registrations) {
        if (r.clsid != clsid || !(r.context & context)) continue;
        // A single-use entry that was already handed out is skipped but stays in the table until
        // it is revoked.
        if (r.flags == REGCLS_SINGLEUSE && r.used) continue;
        r.used = true;
        // The reference is taken while the lock is held, so a concurrent revoke cannot drop the
        // last reference before the caller receives the object.
        r.object->AddRef();
        return r.object;
    }
    return nullptr;
}

} // namespace

void kvcom::revokeClassObjectsOfThisThread() {
    std::vector<IUnknown*> released;
    {
        std::lock_guard lock(g_mutex);
        auto mine = [](const Registration& r) { return r.owner == std::this_thread::get_id(); };
        for (const Registration& r : g_registrations)
            if (mine(r)) released.push_back(r.object);
        std::erase_if(g_registrations, mine);
    }
    // The releases run after the lock is dropped, so a class object whose last Release calls back
    // into these functions does not block on g_mutex.
    for (IUnknown* object : released)
        object->Release();
}

extern "C" HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN factory, DWORD clsContext,
                                                DWORD flags, LPDWORD cookie) {
    if (!cookie || !factory) return E_INVALIDARG;
    *cookie = 0;
    if (!kvcom::apartmentActive()) return CO_E_NOTINITIALIZED;
    try {
        std::lock_guard lock(g_mutex);
        // push_back may throw, and it runs before AddRef, so a failed registration leaves the
        // factory's count untouched and *cookie at 0.
        g_registrations.push_back(Registration{g_nextCookie, clsid, factory, clsContext, flags,
                                               std::this_thread::get_id()});
        factory->AddRef();
        *cookie = g_nextCookie++;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Any thread may revoke by cookie, not only the owner. An unknown or already revoked cookie gives
// E_INVALIDARG.
extern "C" HRESULT WINAPI CoRevokeClassObject(DWORD cookie) {
    if (!kvcom::apartmentActive()) return CO_E_NOTINITIALIZED;
    IUnknown* object = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_registrations.begin(), g_registrations.end(),
                               [&](const Registration& r) { return r.cookie == cookie; });
        if (it == g_registrations.end()) return E_INVALIDARG;
        object = it->object;
        g_registrations.erase(it);
    }
    object->Release();
    return S_OK;
}

extern "C" HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID, REFIID riid,
                                           LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!kvcom::apartmentActive()) return CO_E_NOTINITIALIZED;
    // Classes registered at run time take precedence over the registry and the system modules,
    // whatever module serves the same class.
    if (IUnknown* registered = findRegistered(clsid, clsContext)) {
        HRESULT hr = registered->QueryInterface(riid, ppv);
        // QueryInterface gave the caller its own reference, so the one taken by findRegistered is
        // dropped here.
        registered->Release();
        return hr;
    }
    if (!(clsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG; // no out-of-process servers
    bool registered = false;
    HRESULT hr = kvcom::classObjectFromRegistry(clsid, riid, ppv, registered);
    // When the registry names a module for the class, its result is final, even a failure. The
    // system modules are searched only when the registry has no entry.
    if (registered) return hr;
    return kvcom::classObjectFromSystemModules(clsid, riid, ppv);
}

extern "C" HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext,
                                           REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object hands its own IUnknown to the outer object only.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    // The out pointer is cleared on failure even if the factory wrote something into it.
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}
