// Automation bases of the control interfaces. IMediaControl, IMediaPosition,
// IBasicAudio, IBasicVideo and IVideoWindow are IDispatch interfaces; a
// filter derives from the matching class here and writes only the
// interface's own methods. There is no type library on this platform: the
// dispatch half reports no type information and late-bound calls fail with
// TYPE_E_CANTLOADLIBRARY, so scripts must bind early (through the vtable).
#pragma once
#include "baseclasses/combase.h"
#include "control.h"

// The dispatch answers shared by every automation object here. It holds no
// state, since there is no type information to cache.
class CBaseDispatch {
public:
    // No type information: *pctinfo is 0.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo);
    // TYPE_E_ELEMENTNOTFOUND for an index other than 0, otherwise
    // TYPE_E_CANTLOADLIBRARY; *pptinfo is NULL either way.
    STDMETHODIMP GetTypeInfo(REFIID riid, UINT itinfo, LCID lcid, ITypeInfo** pptinfo);
    // Every name is unknown (DISPID_UNKNOWN); riid must be IID_NULL.
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                               DISPID* rgdispid);
    // A late-bound call: refused, as GetTypeInfo is.
    STDMETHODIMP Invoke(REFIID riid, LCID lcid, DISPPARAMS* pdispparams, VARIANT* pvarResult,
                        EXCEPINFO* pexcepinfo, UINT* puArgErr);
};

// The four IDispatch methods of a class with one or more automation
// interfaces, answered by CBaseDispatch. One declaration overrides them in
// every IDispatch base of the class.
#define KV_IDISPATCH_WITHOUT_TYPE_LIBRARY                                                          \
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override {                                        \
        return CBaseDispatch().GetTypeInfoCount(pctinfo);                                          \
    }                                                                                              \
    STDMETHODIMP GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override {               \
        return CBaseDispatch().GetTypeInfo(IID_IDispatch, itinfo, lcid, pptinfo);                  \
    }                                                                                              \
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,           \
                               DISPID* rgdispid) override {                                        \
        return CBaseDispatch().GetIDsOfNames(riid, rgszNames, cNames, lcid, rgdispid);             \
    }                                                                                              \
    STDMETHODIMP Invoke(DISPID, REFIID riid, LCID lcid, WORD, DISPPARAMS* pdispparams,             \
                        VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override {     \
        return CBaseDispatch().Invoke(riid, lcid, pdispparams, pvarResult, pexcepinfo, puArgErr);  \
    }

// An automation object: answers its interface and IDispatch from
// NonDelegatingQueryInterface; the derived class implements the interface.
template <class Interface, const IID& iid>
class CAutomationObject : public Interface, public CUnknown {
public:
    CAutomationObject(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr = NULL)
        : CUnknown(pName, pUnk, phr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (ppv == NULL) return E_POINTER;
        if (riid == iid || riid == IID_IDispatch) return GetInterface((Interface*)this, ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    KV_IDISPATCH_WITHOUT_TYPE_LIBRARY
};

class CMediaControl : public CAutomationObject<IMediaControl, IID_IMediaControl> {
public:
    using CAutomationObject::CAutomationObject;
};

class CMediaPosition : public CAutomationObject<IMediaPosition, IID_IMediaPosition> {
public:
    using CAutomationObject::CAutomationObject;
};

class CBasicAudio : public CAutomationObject<IBasicAudio, IID_IBasicAudio> {
public:
    using CAutomationObject::CAutomationObject;
};

class CBaseBasicVideo : public CAutomationObject<IBasicVideo, IID_IBasicVideo> {
public:
    using CAutomationObject::CAutomationObject;
};

class CBaseVideoWindow : public CAutomationObject<IVideoWindow, IID_IVideoWindow> {
public:
    using CAutomationObject::CAutomationObject;
};
