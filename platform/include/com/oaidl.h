// Late-bound automation: IDispatch and what its methods take. No type
// libraries exist here, so ITypeInfo is only named, never handed out.
#pragma once
#include "com/oleauto.h"
#include "com/ocidl.h"

DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);

// DISPID is a signed LONG, so reserved ids such as DISPID_UNKNOWN and DISPID_PROPERTYPUT can be
// negative; MEMBERID is the same type.
typedef LONG DISPID;
typedef DISPID MEMBERID;
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE (0)
#define DISPID_PROPERTYPUT (-3)

// Each DISPATCH_ flag is its own bit, so the wFlags of Invoke can carry more than one, such as
// method and property get together.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#ifndef DISP_E_UNKNOWNINTERFACE
#define DISP_E_UNKNOWNINTERFACE _HRESULT_TYPEDEF_(0x80020001L)
#endif
#ifndef DISP_E_UNKNOWNNAME
#define DISP_E_UNKNOWNNAME _HRESULT_TYPEDEF_(0x80020006L)
#endif
#ifndef TYPE_E_CANTLOADLIBRARY
#define TYPE_E_CANTLOADLIBRARY _HRESULT_TYPEDEF_(0x80029C4AL)
#endif

// Of the cArgs variants in rgvarg, cNamedArgs are named, and rgdispidNamedArgs holds one id for
// each named argument.
typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

struct ITypeInfo;
typedef ITypeInfo* LPTYPEINFO;

// GetIDsOfNames fills rgdispid with one id for each of the cNames names in rgszNames, and Invoke
// then calls a member by such an id.
struct IDispatch : public IUnknown {
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) PURE;
    STDMETHOD(GetIDsOfNames)
    (REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgdispid) PURE;
    STDMETHOD(Invoke)
    (DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pdispparams,
     VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) PURE;
};
typedef IDispatch* LPDISPATCH;
