// Property bags and property pages.
#pragma once
#include "com/oleauto.h"
#include "com/objidl.h"

// Each DEFINE_GUID here only declares its identifier unless initguid.h was included before this
// header, in which case it defines it.
DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8,
            0x51);
DEFINE_GUID(IID_IErrorLog, 0x3127CA40, 0x446E, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8,
            0x51);
DEFINE_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00,
            0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IPropertyPageSite, 0xB196B28C, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34,
            0x1D, 0x07);
DEFINE_GUID(IID_IPropertyPage, 0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
            0x07);

// Error details that a property bag can hand to IErrorLog::AddError; its text fields are BSTRs,
// length-prefixed wide strings (see oleauto.h), rather than plain terminated strings.
typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    PVOID pfnDeferredFillIn;
    SCODE scode;
} EXCEPINFO;

struct IErrorLog : public IUnknown {
    STDMETHOD(AddError)(LPCOLESTR propName, EXCEPINFO* info) PURE;
};

struct IPropertyBag : public IUnknown {
    // Read fills var with the named value; for the system device enumerator's entries, REG_SZ
    // values arrive as VT_BSTR, REG_DWORD as VT_I4 and REG_BINARY as VT_ARRAY | VT_UI1.
    STDMETHOD(Read)(LPCOLESTR propName, VARIANT* var, IErrorLog* errorLog) PURE;
    STDMETHOD(Write)(LPCOLESTR propName, VARIANT* var) PURE;
};
typedef IPropertyBag* LPPROPERTYBAG;

typedef struct tagCAUUID {
    // The number of GUIDs that pElems points at; each one names a property-page class.
    ULONG cElems;
    GUID* pElems; // task memory, freed by the caller with CoTaskMemFree
} CAUUID;

typedef struct tagPROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
} PROPPAGEINFO;

struct IPropertyPageSite : public IUnknown {
    // A page calls OnStatusChange with the PROPPAGESTATUS_ flags below to tell its frame that its
    // state changed.
    STDMETHOD(OnStatusChange)(DWORD flags) PURE;
    STDMETHOD(GetLocaleID)(LCID* lcid) PURE;
    STDMETHOD(GetPageContainer)(IUnknown** container) PURE;
    STDMETHOD(TranslateAccelerator)(void* msg) PURE;
};

typedef IPropertyPageSite* LPPROPERTYPAGESITE;
typedef PROPPAGEINFO* LPPROPPAGEINFO;

// Each status flag is a separate bit, so they can be ORed together: DIRTY | VALIDATE gives 0x3.
#define PROPPAGESTATUS_DIRTY 0x1
#define PROPPAGESTATUS_VALIDATE 0x2
#define PROPPAGESTATUS_CLEAN 0x4

// A page draws into a parent window the frame gives it (an HWND of the UI layer).
struct IPropertyPage : public IUnknown {
    // In the usual property-page protocol, the frame calls SetPageSite and SetObjects before
    // Activate, and calls Deactivate before SetPageSite(null).
    STDMETHOD(SetPageSite)(IPropertyPageSite* site) PURE;
    // The page creates its controls inside parent at rect; modal tells whether the frame runs as a
    // modal dialog.
    STDMETHOD(Activate)(HWND parent, LPCRECT rect, BOOL modal) PURE;
    STDMETHOD(Deactivate)() PURE;
    STDMETHOD(GetPageInfo)(PROPPAGEINFO* info) PURE;
    STDMETHOD(SetObjects)(ULONG count, IUnknown** objects) PURE;
    STDMETHOD(Show)(UINT cmdShow) PURE;
    STDMETHOD(Move)(LPCRECT rect) PURE;
    // By COM convention this returns S_OK when the page has unapplied changes and S_FALSE when it
    // has none.
    STDMETHOD(IsPageDirty)() PURE;
    STDMETHOD(Apply)() PURE;
    STDMETHOD(Help)(LPCOLESTR helpDir) PURE;
    STDMETHOD(TranslateAccelerator)(void* msg) PURE;
};

struct ISpecifyPropertyPages : public IUnknown {
    // The caller owns the returned pElems array (see CAUUID) and must free it even when cElems is
    // 0 and pElems is non-null.
    STDMETHOD(GetPages)(CAUUID* pages) PURE;
};
