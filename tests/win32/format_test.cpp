/*
 * Checks wsprintfA and wsprintfW: which directives take narrow or wide arguments, the returned
 * count of characters written without the terminator, and the cut at 1024 characters.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <string>

TEST(Wsprintf, ReadsDirectivesTheWin32Way) {
    char out[1024];
    DWORD big = 0xFFFFFFFFu;
    LONG negative = -5;
    int n = wsprintfA(out, "%s|%S|%lu|%ld|%x|%08X|%I64d|%c|%%", "narrow", L"wide", big, negative,
                      0x1f0, 0xABu, static_cast<LONGLONG>(1) << 40, 'q');
    std::string expected = "narrow|wide|4294967295|-5|1f0|000000AB|1099511627776|q|%";
    EXPECT_STREQ(out, expected.c_str());
    EXPECT_EQ(n, static_cast<int>(expected.size()));

    WCHAR wide[1024];
    // In the wide form, %s and %c take wide arguments and %S takes narrow ones, the reverse of
    // wsprintfA. The 21 counted characters exclude the terminating zero.
    n = wsprintfW(wide, L"%s|%S|%ls|%hs|%c|%d", L"wide", "narrow", L"w2", "n2", L'z', 7);
    EXPECT_STREQ(wide, L"wide|narrow|w2|n2|z|7");
    EXPECT_EQ(n, 21);
}

TEST(Wsprintf, StopsAt1024Characters) {
    std::string longText(3000, 'x');
    char out[1024];
    int n = wsprintfA(out, "%s", longText.c_str());
    // 1023 characters plus the terminator fill the 1024 limit, so the 3000-character input is cut
    // there.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(std::string(out), std::string(1023, 'x'));
    std::wstring longWide(3000, L'y');
    WCHAR wide[1024];
    n = wsprintfW(wide, L"%s", longWide.c_str());
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(std::wstring(wide), std::wstring(1023, L'y'));
}
