// The common extensions of the other platform's compiler, spelt for GCC and
// Clang. Modules that declare the dialect (kv_module_dialect(... MSVC)) get
// this header forced in before their first line; nothing else includes it.
// What it cannot give is listed in docs/sdk.md.
#pragma once

#include <cassert>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <strings.h>

// Calling conventions: x86-64 has one, so they mean nothing there.
#if defined(__i386__)
#define __stdcall __attribute__((stdcall))
#define __cdecl __attribute__((cdecl))
#define __fastcall __attribute__((fastcall))
#else
#define __stdcall
#define __cdecl
#define __fastcall
#endif
#define _stdcall __stdcall
#define _cdecl __cdecl
#define __thiscall
#define __clrcall

#define __forceinline inline __attribute__((always_inline))
#define __int8 char
#define __int16 short
#define __int32 int
#define __int64 long long
#define __w64
#define __ptr64
#define __unaligned
#define __noop(...) ((void)0)
#define __debugbreak() ((void)std::raise(SIGTRAP))
#define __assume(condition) ((condition) ? (void)0 : __builtin_unreachable())
#define _alloca(size) __builtin_alloca(size)

// __declspec(x) becomes KV_DECLSPEC_x; an unknown x is a compile error that
// names it.
#define __declspec(spec) KV_DECLSPEC_##spec
#define KV_DECLSPEC_dllexport __attribute__((visibility("default")))
#define KV_DECLSPEC_dllimport
#define KV_DECLSPEC_novtable
#define KV_DECLSPEC_nothrow
#define KV_DECLSPEC_noinline __attribute__((noinline))
#define KV_DECLSPEC_noreturn __attribute__((noreturn))
#define KV_DECLSPEC_selectany __attribute__((weak))
#define KV_DECLSPEC_thread thread_local
#define KV_DECLSPEC_deprecated __attribute__((deprecated))
#define KV_DECLSPEC_align(n) __attribute__((aligned(n)))
// The identifier is dropped: use KV_DEFINE_UUIDOF for __uuidof.
#define KV_DECLSPEC_uuid(text)

// Element count of an array; a pointer does not compile.
template <typename T, size_t N> char (&kvCountOfHelper(T (&)[N]))[N];
#define _countof(array) (sizeof(kvCountOfHelper(array)))
#ifndef ARRAYSIZE
#define ARRAYSIZE(array) _countof(array)
#endif

// __uuidof(Interface) for interfaces that declared their identifier with
// KV_DEFINE_UUIDOF (unknwn.h); expressions (__uuidof(*p)) are not accepted.
#define __uuidof(type) (::kv::UuidOf<type>::value())

// C library names of that platform. _snprintf there leaves a full buffer
// unterminated; snprintf here always terminates, which only removes a fault.
#define _stricmp strcasecmp
#define _strnicmp strncasecmp
#define stricmp strcasecmp
#define strnicmp strncasecmp
#define _wcsicmp wcscasecmp
#define _wcsnicmp wcsncasecmp
#define _snprintf snprintf
#define _vsnprintf vsnprintf
#define _snwprintf swprintf
#define _vsnwprintf vswprintf
#define _strdup strdup
#define _wcsdup wcsdup
#define _MAX_PATH 260
#define _ASSERT(condition) assert(condition)
#define _ASSERTE(condition) assert(condition)

// Source annotations: documentation only.
#define _In_
#define _In_opt_
#define _Out_
#define _Out_opt_
#define _Inout_
#define _Inout_opt_
#define _Outptr_
#define _Outptr_opt_
#define _In_z_
#define _In_reads_(n)
#define _In_reads_bytes_(n)
#define _Out_writes_(n)
#define _Out_writes_bytes_(n)
#define _Out_writes_to_(n, m)
#define _Ret_maybenull_
#define _Check_return_
#define _Success_(expr)
#define _Printf_format_string_
#define _Use_decl_annotations_
