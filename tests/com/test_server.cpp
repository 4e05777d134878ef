// A minimal in-process server: one class, its factory, the four entry
// points, and self-registration under CLSID\{...}\InprocServer32.
#include <initguid.h>

#include "test_server.h"

#include <atomic>
#include <string>

namespace {

// Live Adder objects and outstanding locks; DllCanUnloadNow returns S_OK only when both are zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The one class served. DllGetClassObject and classKey both use it, so the class that is served
// and the class that is registered agree.
const CLSID& servedClass() {
    return KV_TEST_CLASS;
}

class Adder final : public IKvTestAdder {
public:
    Adder() { ++g_objects; }
    ~Adder() { --g_objects; }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IKvTestAdder ? this : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        // The last Release deletes the object, and the destructor lowers g_objects.
        if (!left) delete this;
        return left;
    }
    STDMETHODIMP Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }

private:
    // Starts at 1 for the reference held by whoever called new.
    std::atomic<ULONG> refs_{1};
};

// One static instance serves every request and is never deleted.
class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // A static object: references on it keep the module loaded like locks.
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++g_locks); }
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--g_locks); }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // new gives a count of 1, a successful QueryInterface raises it to 2, and Release returns
        // it to 1, held by the caller. For an unsupported interface the Release takes it to 0 and
        // deletes the Adder, and *ppv stays null.
        Adder* adder = new Adder;
        HRESULT hr = adder->QueryInterface(riid, ppv);
        adder->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }
};
Factory g_factory;

std::wstring classKey() {
    WCHAR guid[39];
    // 39 characters fit the 38-character braced GUID text plus its terminator.
    StringFromGUID2(servedClass(), guid, 39);
    return std::wstring(L"CLSID\\") + guid;
}

LSTATUS setDefault(HKEY key, const std::wstring& value) {
    // The byte size includes the terminating null that REG_SZ data carries.
    return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD((value.size() + 1) * sizeof(WCHAR)));
}

} // namespace

extern "C" KV_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (clsid != servedClass()) return CLASS_E_CLASSNOTAVAILABLE;
    // The factory's QueryInterface adds a reference, which raises g_locks until the caller
    // releases it.
    return g_factory.QueryInterface(riid, ppv);
}

extern "C" KV_EXPORT HRESULT DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" KV_EXPORT HRESULT DllRegisterServer() {
    char path[MAX_PATH];
    // The module handle is looked up from this function's own address and then named by
    // GetModuleFileNameA.
    HMODULE self = KvModuleFromAddress(reinterpret_cast<const void*>(&DllRegisterServer));
    if (!GetModuleFileNameA(self, path, MAX_PATH)) return HRESULT_FROM_WIN32(GetLastError());
    WCHAR widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH)) return E_FAIL;
    HKEY key = nullptr, server = nullptr;
    // Each later step runs only if the one before it succeeded, so status keeps the first failure.
    LSTATUS status = RegCreateKeyW(HKEY_CLASSES_ROOT, classKey().c_str(), &key);
    if (status == ERROR_SUCCESS) status = setDefault(key, L"Kelvane test adder");
    if (status == ERROR_SUCCESS) status = RegCreateKeyW(key, L"InprocServer32", &server);
    if (status == ERROR_SUCCESS) status = setDefault(server, widePath);
    if (status == ERROR_SUCCESS) {
        const std::wstring both = L"Both";
        status = RegSetValueExW(server, L"ThreadingModel", 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(both.c_str()),
                                DWORD((both.size() + 1) * sizeof(WCHAR)));
    }
    // Both keys are closed on every path, whether or not a later step failed.
    if (server) RegCloseKey(server);
    if (key) RegCloseKey(key);
    // ERROR_SUCCESS maps to S_OK.
    return HRESULT_FROM_WIN32(DWORD(status));
}

extern "C" KV_EXPORT HRESULT DllUnregisterServer() {
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey().c_str());
    // A missing class key counts as success, so unregistering twice returns S_OK both times.
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(DWORD(status));
}
