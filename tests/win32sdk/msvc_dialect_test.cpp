// Source in the other compiler's dialect, built with kv_module_dialect(MSVC
// UNICODE): each construct compiles and means what it meant there.
#include <windows.h>
#include <objbase.h>
#include <tchar.h>
#include <aviriff.h>

#include <gtest/gtest.h>

#pragma comment(lib, "strmiids.lib")
#pragma warning(disable : 4995)

namespace {

struct __declspec(novtable) IProbe : public IUnknown {
    STDMETHOD(Probe)(THIS_ int value) PURE;
};

// GCC takes the alignment after the class key only (see docs/sdk.md).
struct __declspec(align(16)) Aligned {
    char byte;
};

struct Packet {
    union {
        struct {
            WORD low, high;
        };
        DWORD both;
    };
};

__forceinline int __stdcall twice(int value) {
    return 2 * value;
}

int __cdecl sumOf(const int* values, size_t count) {
    int sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

TEST(MsvcDialect, TypesConventionsAndExtensions) {
    static_assert(sizeof(__int64) == 8 && sizeof(unsigned __int32) == 4);
    static_assert(alignof(Aligned) == 16);
    int values[] = {1, 2, 3, 4};
    static_assert(_countof(values) == 4 && ARRAYSIZE(values) == 4);
    EXPECT_EQ(twice(sumOf(values, _countof(values))), 20);
    // Anonymous structures inside unions, as MS extensions allow.
    Packet p;
    p.both = 0x00020001;
    EXPECT_EQ(p.low, 1);
    EXPECT_EQ(p.high, 2);
    void* scratch = _alloca(64);
    EXPECT_NE(scratch, nullptr);
    DWORD fourcc = 'YUY2'; // multi-character literal: first character highest
    EXPECT_EQ(fourcc, 0x59555932u);
    EXPECT_EQ(FCC('avih'), MAKEFOURCC('a', 'v', 'i', 'h'));
}

TEST(MsvcDialect, LibraryNamesAndUuidOf) {
    EXPECT_EQ(_stricmp("Tee", "TEE"), 0);
    EXPECT_EQ(_wcsicmp(L"Tee", L"tEe"), 0);
    char small[4];
    // Unlike the original, the result is always terminated.
    volatile int big = 12345;
    _snprintf(small, sizeof small, "%d", big);
    EXPECT_STREQ(small, "123");
    EXPECT_TRUE(IsEqualGUID(__uuidof(IUnknown), IID_IUnknown));
    EXPECT_TRUE(IsEqualGUID(__uuidof(IClassFactory), IID_IClassFactory));
    // The module is UNICODE: generic text is wide.
    TCHAR text[] = _T("wide");
    EXPECT_EQ(sizeof(text[0]), sizeof(wchar_t));
    EXPECT_EQ(_tcslen(text), 4u);
}

} // namespace
