// Task memory: the heap that COM callers and callees share for out-going
// data. It works without an apartment, as callers expect.
#include "com_internal.h"

#include <cstdlib>
#include <malloc.h>

extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
    return std::malloc(cb ? cb : 1);
}

extern "C" LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    return std::realloc(pv, cb ? cb : 1);
}

extern "C" void WINAPI CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

namespace {
// The task allocator as an object. It lives as long as the process; its
// reference count is kept only for the look of it.
class TaskAllocator final : public IMalloc {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP_(void*) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    STDMETHODIMP_(void*) Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    STDMETHODIMP_(void) Free(void* pv) override { CoTaskMemFree(pv); }
    // The usable size of the block, at least what was asked for.
    STDMETHODIMP_(SIZE_T) GetSize(void* pv) override { return pv ? malloc_usable_size(pv) : 0; }
    // -1: "cannot tell", which the interface allows.
    STDMETHODIMP_(int) DidAlloc(void*) override { return -1; }
    STDMETHODIMP_(void) HeapMinimize() override {}
};
TaskAllocator g_taskAllocator;
} // namespace

extern "C" HRESULT WINAPI CoGetMalloc(DWORD memContext, LPMALLOC* malloc) {
    if (!malloc) return E_INVALIDARG;
    *malloc = nullptr;
    if (memContext != MEMCTX_TASK) return E_INVALIDARG;
    *malloc = &g_taskAllocator;
    return S_OK;
}
