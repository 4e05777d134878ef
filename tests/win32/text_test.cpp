/*
 * Checks the code page conversions and lstrlen against expected text and error codes: UTF-8 in
 * both directions, length and buffer rules, malformed input, and the ANSI code page following the
 * thread's locale. ThreadLocale switches the calling thread's locale for a block and restores it
 * at the block's end. toWide and toNarrow wrap the two-call pattern of sizing first and then
 * converting into a buffer of exactly that size.
 */
#include <windows.h>

#include <clocale>
#include <gtest/gtest.h>
#include <locale.h>
#include <string>

namespace {
// Runs the test body with the thread's locale switched, then restores it.
class ThreadLocale {
public:
    // If newlocale fails, nothing is switched and ok() reports false. The destructor puts the
    // previous locale back before freeing, since freeing a locale the thread still uses is
    // undefined.
    explicit ThreadLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, nullptr)) {
        if (locale_) previous_ = uselocale(locale_);
    }
    ~ThreadLocale() {
        if (!locale_) return;
        uselocale(previous_);
        freelocale(locale_);
    }
    bool ok() const { return locale_ != nullptr; }

private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

// The first call with no buffer returns the needed count and the second fills exactly that many.
// The explicit length means no terminator is counted, and an empty input yields an empty result.
std::wstring toWide(UINT cp, const std::string& text, DWORD flags = 0) {
    int n = MultiByteToWideChar(cp, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    EXPECT_EQ(n, MultiByteToWideChar(cp, flags, text.data(), static_cast<int>(text.size()),
                                     out.data(), n));
    return out;
}

// The same two calls run in the other direction. defaultChar and usedDefault go to both calls, so
// usedDefault ends up reflecting the second one.
std::string toNarrow(UINT cp, const std::wstring& text, BOOL* usedDefault = nullptr,
                     const char* defaultChar = nullptr) {
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                defaultChar, usedDefault);
    std::string out(n, '\0');
    EXPECT_EQ(n, WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                     n, defaultChar, usedDefault));
    return out;
}
} // namespace

TEST(Text, Utf8RoundTripsEveryPlane) {
    // Sequences of one, two, three and four bytes, the last beyond the 16-bit range, each become
    // one element of the wide string.
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::wstring wide = toWide(CP_UTF8, utf8);
    EXPECT_EQ(wide, (std::wstring{L'a', 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(toNarrow(CP_UTF8, wide), utf8);
}

TEST(Text, MinusOneCountsTheTerminatorAndShortBuffersFail) {
    // With a length of -1 the terminator counts, so "abc" needs 4. A 3-element buffer fails with
    // ERROR_INSUFFICIENT_BUFFER, and clearing the last error first shows that code comes from this
    // call.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    WCHAR small[3];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    WCHAR exact[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, exact, 4), 4);
    EXPECT_STREQ(exact, L"abc");
    char narrow[2];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Text, InvalidArgumentsFailCleanly) {
    WCHAR out[4];
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, out, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A zero length and an unknown code page fail as well.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "x", 0, out, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, "x", 1, out, 4), 0);
    BOOL used = FALSE;
    char narrow[4];
    // UTF-8 has no default character.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", 1, narrow, 4, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Text, MalformedUtf8BecomesReplacementOrFailsWhenStrict) {
    const std::string bad = "a\xC3(\xED\xA0\x80z"; // truncated sequence, encoded surrogate
    std::wstring wide = toWide(CP_UTF8, bad);
    EXPECT_EQ(wide.front(), L'a');
    EXPECT_EQ(wide.back(), L'z');
    // Lenient decoding keeps the valid characters around the bad bytes and puts U+FFFD where they
    // were.
    EXPECT_NE(wide.find(static_cast<wchar_t>(0xFFFD)), std::wstring::npos);
    WCHAR out[16];
    // With MB_ERR_INVALID_CHARS the same input fails as a whole with ERROR_NO_UNICODE_TRANSLATION.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(),
                                  static_cast<int>(bad.size()), out, 16),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(Text, AnsiIsTheLocaleCharsetWithQuestionMarksForTheRest) {
    // In the C locale both non-ASCII characters fall back, to '?' by default or to the given "#",
    // and usedDefault is set. All-ASCII input clears a flag preset to TRUE. Under C.UTF-8, CP_ACP
    // is UTF-8, so nothing falls back and the text round-trips.
    const std::wstring text = {L'G', L'r', 0xFC, L'n', 0x4E2D};
    {
        ThreadLocale c("C");
        ASSERT_TRUE(c.ok());
        BOOL used = FALSE;
        EXPECT_EQ(toNarrow(CP_ACP, text, &used), "Gr?n?");
        EXPECT_TRUE(used);
        EXPECT_EQ(toNarrow(CP_THREAD_ACP, text, &used, "#"), "Gr#n#");
        used = TRUE;
        EXPECT_EQ(toNarrow(CP_ACP, L"plain", &used), "plain");
        EXPECT_FALSE(used);
    }
    {
        ThreadLocale utf8("C.UTF-8");
        if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
        BOOL used = TRUE;
        EXPECT_EQ(toNarrow(CP_ACP, text, &used), "Gr\xC3\xBCn\xE4\xB8\xAD");
        EXPECT_FALSE(used);
        EXPECT_EQ(toWide(CP_ACP, "Gr\xC3\xBCn\xE4\xB8\xAD"), text);
    }
}

TEST(Text, LstrlenToleratesNull) {
    // A null pointer yields 0.
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenW(L"abc"), 3);
}
