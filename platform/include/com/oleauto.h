// Automation strings (BSTR) and variants.
#pragma once
#include "com/unknwn.h"

// A BSTR points at wide characters preceded by a 32-bit byte length.
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
// A 16-bit boolean whose true value is -1, with all bits set, so a test against 1 misses
// VARIANT_TRUE; compare against VARIANT_FALSE instead.
typedef short VARIANT_BOOL;
typedef WORD VARTYPE;
typedef double DATE;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// The values follow the automation numbering, so they must not be renumbered. VT_ARRAY and
// VT_BYREF are flag bits ORed onto a base type: a binary property is VT_ARRAY | VT_UI1 = 0x2011.
enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

typedef struct tagSAFEARRAYBOUND {
    // Valid indices run from lLbound to lLbound + cElements - 1: with lLbound 0 and cElements 16,
    // the upper bound is 15.
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

// One-dimensional arrays are all the system uses (binary property values).
typedef struct tagSAFEARRAY {
    // cDims is 1 here, which is why rgsabound has a single entry. Data size is cbElements *
    // cElements: 16 VT_UI1 elements need 16 bytes at pvData.
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    // cLocks counts SafeArrayAccessData calls not yet matched by SafeArrayUnaccessData; while it
    // is non-zero the array cannot be destroyed.
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY;

typedef struct tagVARIANT {
    // vt selects which union member holds the value; with VT_EMPTY none does. vt and the three
    // reserved words take 8 bytes before the union.
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        BYTE bVal;
        CHAR cVal;
        SHORT iVal;
        USHORT uiVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        DATE date;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        SAFEARRAY* parray;
        PVOID byref;
    };
} VARIANT, VARIANTARG;
typedef VARIANT* LPVARIANT;

// SAFEARRAY features: how elements are released and copied.
#define FADF_HAVEVARTYPE 0x0080
// fFeatures bits that say what the elements are, so that destroying or copying the array can
// release or duplicate each BSTR, interface or VARIANT element.
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_VARIANT 0x0800

// VariantChangeType flags.
#define VARIANT_NOVALUEPROP 0x01
#define VARIANT_ALPHABOOL 0x02 // booleans become "True"/"False" rather than "-1"/"0"

#ifndef DISP_E_ARRAYISLOCKED
// This is the code that destroying a locked array reports. The guard keeps an earlier definition
// of the same name.
#define DISP_E_ARRAYISLOCKED _HRESULT_TYPEDEF_(0x8002000DL)
#endif

// These accessors do not check vt: V_I4 on a VT_BSTR variant reads part of a pointer.
#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_I2(v) ((v)->iVal)
#define V_UI4(v) ((v)->ulVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_ARRAY(v) ((v)->parray)

extern "C" {
// The length of a BSTR is its stored byte count: for "abc", SysStringByteLen gives 6 and
// SysStringLen gives 3. SysAllocStringLen takes characters, while SysAllocStringByteLen takes
// bytes.
BSTR WINAPI SysAllocString(const OLECHAR* text);
BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR WINAPI SysAllocStringByteLen(LPCSTR bytes, UINT length);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);
UINT WINAPI SysStringByteLen(BSTR text);
INT WINAPI SysReAllocString(BSTR* text, const OLECHAR* value);

// VariantInit sets vt to VT_EMPTY. VariantClear and VariantCopy release what dst already holds, so
// dst must be initialised first.
void WINAPI VariantInit(VARIANTARG* v);
HRESULT WINAPI VariantClear(VARIANTARG* v);
HRESULT WINAPI VariantCopy(VARIANTARG* dst, const VARIANTARG* src);
HRESULT WINAPI VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags,
                                 VARTYPE vt);

SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// This creates a one-dimensional array, for example 16 bytes indexed from 0 with (VT_UI1, 0, 16).
SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array);
HRESULT WINAPI SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);
// Every successful SafeArrayAccessData must be paired with SafeArrayUnaccessData, or cLocks stays
// raised.
HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array);
// dim counts from 1, so the only dimension used here is dim 1.
HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
}
