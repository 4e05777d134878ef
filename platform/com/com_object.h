// A small base for the runtime's own COM objects: an atomic reference count
// and QueryInterface driven by the derived class. The derived class answers
// `void* findInterface(REFIID)` with the interface pointer for an identifier
// (IUnknown included) or null; the base does the AddRef and the error code.
// Internal to the runtime: the media layer has base classes of its own.
#pragma once
#include "objbase.h"

#include <atomic>
#include <new>
#include <utility>

namespace kvcom {

template <class Derived, class... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = static_cast<Derived*>(this)->findInterface(riid);
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// Allocates an object with one reference, or null when memory runs out.
template <class T, class... Args> T* makeObject(Args&&... args) {
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// Hands an object (holding one reference) out through an interface pointer,
// dropping that reference; the out pointer then holds the only one.
template <class T> HRESULT handOut(T* object, REFIID riid, void** ppv) {
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

} // namespace kvcom
