// COM object support of the SDK base classes: object counting (what decides
// whether a module may be unloaded), the non-delegating IUnknown that makes
// aggregation work, and the DECLARE_IUNKNOWN forwarding macro.
#pragma once
#include "objbase.h"
#include <atomic>

// Every object of a module counts itself here, so DllCanUnloadNow can answer.
// The base classes are linked statically into each module: each module has
// its own count.
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR pName);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();
    static LONG ObjectsActive() { return m_cObjects.load(); }

private:
    static std::atomic<LONG> m_cObjects;
};

struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// The object's own IUnknown. With an outer object (aggregation) the public
// IUnknown methods of the derived interfaces forward to the outer one;
// without one they reach the non-delegating methods through m_inner, a real
// IUnknown (no casting between unrelated interface types).
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr = NULL);
    virtual ~CUnknown() {}
    // The non-delegating IUnknown as an interface pointer (what a class
    // factory hands an aggregating outer object).
    LPUNKNOWN NonDelegatingUnknown() { return &m_inner; }

    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

protected:
    std::atomic<LONG> m_cRef;

private:
    struct Inner : public IUnknown {
        CUnknown* self;
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return self->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return self->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return self->NonDelegatingRelease(); }
    };
    Inner m_inner;
    LPUNKNOWN const m_pUnknown;
};

// Hands out one of the object's interfaces with a reference.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

#define DECLARE_IUNKNOWN                                                                           \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {                                \
        return GetOwner()->QueryInterface(riid, ppv);                                              \
    }                                                                                              \
    STDMETHODIMP_(ULONG) AddRef() override {                                                       \
        return GetOwner()->AddRef();                                                               \
    }                                                                                              \
    STDMETHODIMP_(ULONG) Release() override {                                                      \
        return GetOwner()->Release();                                                              \
    }

// TRUE when both pointers reach the same COM object (the same IUnknown).
STDAPI_(BOOL) IsEqualObject(IUnknown* pFirst, IUnknown* pSecond);
