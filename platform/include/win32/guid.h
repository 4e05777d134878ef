// 128-bit identifiers. DEFINE_GUID declares an identifier; after
// <initguid.h> it defines one. Definitions are mergeable so that several
// translation units (or modules) may each define the same identifier.
#pragma once
#include "win32/types.h"
#include <cstring>

typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID UUID;
typedef GUID* LPGUID;
typedef GUID* LPIID;
typedef GUID* LPCLSID;
typedef const GUID* LPCGUID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
inline bool operator<(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

extern "C" const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

// Mergeable definitions: weak symbols where the compiler has them; elsewhere a
// program must define each identifier in exactly one translation unit.
#if defined(__GNUC__) || defined(__clang__)
#define KV_GUID_SELECTANY __attribute__((weak))
#else
#define KV_GUID_SELECTANY
#endif

#define KV_DECLARE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                  \
    extern "C" const GUID name
#define KV_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                   \
    extern "C" KV_GUID_SELECTANY const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

#ifdef INITGUID
#define DEFINE_GUID KV_DEFINE_GUID
#else
#define DEFINE_GUID KV_DECLARE_GUID
#endif
