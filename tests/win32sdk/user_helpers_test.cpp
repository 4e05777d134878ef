// The pure helpers windows.h brings: rectangles, MulDiv, min/max, FOURCCs,
// interlocked operations, and MessageBox without a window system.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// True when every edge matches; RECT has no equality operator of its own.
bool same(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
    return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}

TEST(UserHelpers, RectangleArithmetic) {
    RECT a, b, r;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 5, 20, 20);
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_TRUE(same(r, 5, 5, 10, 10));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_TRUE(same(r, 0, 0, 20, 20));
    SetRect(&b, 10, 0, 20, 10); // touching edges do not overlap
    EXPECT_FALSE(IntersectRect(&r, &a, &b));
    // A failed intersection also zeroes the output rectangle.
    EXPECT_TRUE(same(r, 0, 0, 0, 0));
    SetRectEmpty(&b);
    EXPECT_TRUE(IsRectEmpty(&b));
    // A union with an empty rectangle returns the other rectangle unchanged.
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_TRUE(EqualRect(&r, &a));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // The right edge is exclusive: x 10 lies outside 0 to 10.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
    OffsetRect(&r, 2, 3);
    InflateRect(&r, 1, -1);
    // An offset of (2, 3) gives 2, 3, 12, 13; inflating by 1 across and -1 down gives 1, 4, 13,
    // 12.
    EXPECT_TRUE(same(r, 1, 4, 13, 12));
    CopyRect(&b, &r);
    EXPECT_TRUE(EqualRect(&b, &r));
}

TEST(UserHelpers, MulDivRoundsHalfAwayFromZeroAndReportsOverflow) {
    // 5*1/2 is 2.5 and rounds to 3, and -2.5 rounds to -3; 5/3 rounds to 2; a zero divisor and a
    // result past INT_MAX both give -1; 300*1000/333 is 900.9, hence 901; INT_MAX*INT_MAX/INT_MAX
    // needs a 64-bit intermediate to come back exact.
    struct {
        int a, b, c, expected;
    } cases[] = {{5, 1, 2, 3},         {-5, 1, 2, -3},
                 {5, 1, -2, -3},       {4, 1, 3, 1},
                 {5, 1, 3, 2},         {1, 1, 0, -1},
                 {INT_MAX, 2, 1, -1},  {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                 {300, 1000, 333, 901}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(UserHelpers, MinMaxFourccAndInterlocked) {
    // These are the windows.h macros, here comparing mixed types such as int with long and double
    // with int.
    EXPECT_EQ(min(3, 7L), 3L);
    EXPECT_EQ(max(2.5, 1), 2.5);
    // The first character lands in the lowest byte: Y is 0x59, U is 0x55 and 2 is 0x32.
    EXPECT_EQ(MAKEFOURCC('Y', 'U', 'Y', '2'), 0x32595559u);
    EXPECT_EQ(LOWORD(0x12345678), 0x5678);
    EXPECT_EQ(HIWORD(0x12345678), 0x1234);
    LONG value = 5;
    // Returns the old value 5 and leaves 8.
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 5);
    // The comparand 8 matches, so 1 is stored and the old 8 returned; in the next call the
    // comparand 8 no longer matches, so value stays 1.
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 8), 8);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 8), 1);
    EXPECT_EQ(value, 1);
}

TEST(UserHelpers, MessageBoxWithoutWindowsWritesToTheDebugChannel) {
    std::string seen;
    // The capture-free lambda converts to a plain function pointer and reaches seen through the
    // context argument.
    KvSetDebugSink([](const char* text, void* out) { *static_cast<std::string*>(out) += text; },
                   &seen);
    EXPECT_EQ(MessageBoxA(nullptr, "Cannot connect", "Tee", MB_OK), IDOK);
    // Without a window system, MB_DEFBUTTON2 selects the second button, No, while the other calls
    // get their first button.
    EXPECT_EQ(MessageBoxW(nullptr, L"Overwrite?", L"Writer", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Retry", nullptr, MB_RETRYCANCEL), IDRETRY);
    // The sink is cleared before seen can go out of scope, so later debug output never writes into
    // it.
    KvSetDebugSink(nullptr, nullptr);
    EXPECT_NE(seen.find("Tee: Cannot connect"), std::string::npos);
    EXPECT_NE(seen.find("Writer: Overwrite?"), std::string::npos);
}

} // namespace
