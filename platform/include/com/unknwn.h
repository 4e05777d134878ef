// IUnknown and IClassFactory, and the macros interface declarations use.
#pragma once
#include "windows.h"

// This lets headers written with the interface keyword compile as plain structs.
#define interface struct
// Each interface method is a virtual function returning HRESULT, and PURE appends = 0 to make it
// abstract.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODV(method) virtual HRESULT method
#define PURE = 0
#define THIS_
// The methods are C++ members with an implicit this, so THIS_ adds nothing and THIS declares an
// empty parameter list.
#define THIS void
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE
// These spellings drop the identifier; a type gets its IID only through KV_DEFINE_UUIDOF.
#define DECLSPEC_UUID(x)
#define DECLSPEC_NOVTABLE
#define MIDL_INTERFACE(x) struct
#define DECLARE_INTERFACE(iface) struct DECLSPEC_NOVTABLE iface
#define DECLARE_INTERFACE_(iface, base) struct DECLSPEC_NOVTABLE iface : public base
#define DECLARE_INTERFACE_IID_(iface, base, iid) DECLARE_INTERFACE_(iface, base)

// The identifier of an interface type, for a __uuidof that only works on
// types declared with KV_DEFINE_UUIDOF (see docs/sdk.md).
namespace kv {
// Only the primary template is declared, so __uuidof of a type without a specialisation fails to
// compile as an incomplete type.
template <typename T> struct UuidOf;
} // namespace kv
// The specialisation is qualified with kv::, so it must be written at global scope, after the IID
// is declared.
#define KV_DEFINE_UUIDOF(type, iid)                                                         \
    template <> struct kv::UuidOf<type> {                                                   \
        static const IID& value() { return iid; }                                           \
    }

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IUnknown {
    // By COM convention, QueryInterface stores an AddRef'd pointer on success and null on failure,
    // and AddRef and Release return the new reference count.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
    // With a non-null outer, the object is created for aggregation.
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) PURE;
    STDMETHOD(LockServer)(BOOL lock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;
// These lines make __uuidof(IUnknown) and __uuidof(IClassFactory) resolve.
KV_DEFINE_UUIDOF(IUnknown, IID_IUnknown);
KV_DEFINE_UUIDOF(IClassFactory, IID_IClassFactory);
