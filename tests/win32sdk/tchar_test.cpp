// One source, built twice: with 8-bit TCHAR and with UNICODE. Everything is
// written in the generic names, so each build checks that the names resolve
// to the right width and that both forms behave the same.
#include <windows.h>
#include <strsafe.h>
#include <tchar.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <type_traits>

namespace {

using tstring = std::basic_string<TCHAR>;

#ifdef UNICODE
// TEXT must widen literals in step with TCHAR, or the generic calls below would mix widths.
static_assert(std::is_same_v<TCHAR, wchar_t> && sizeof(TEXT("ab")[0]) == sizeof(wchar_t));
static_assert(std::is_same_v<LPCTSTR, const wchar_t*>);
#else
static_assert(std::is_same_v<TCHAR, char> && sizeof(TEXT("ab")[0]) == 1);
static_assert(std::is_same_v<LPCTSTR, const char*>);
#endif

// One StringCchCopy case: the destination size in characters, the source, the expected HRESULT and
// what the buffer must hold afterwards.
struct CopyCase {
    size_t size;
    LPCTSTR source;
    HRESULT result;
    LPCTSTR expected;
};

TEST(StrSafe, CopyTruncatesTerminatesAndReports) {
    // Size 7 fits filter's six characters plus terminator; at 6 only five fit and the copy is cut
    // but still terminated; a null source copies as empty; a size above STRSAFE_MAX_CCH is
    // rejected before anything is written, so the # fill survives.
    const CopyCase cases[] = {
        {8, TEXT("filter"), S_OK, TEXT("filter")},
        {7, TEXT("filter"), S_OK, TEXT("filter")},
        {6, TEXT("filter"), STRSAFE_E_INSUFFICIENT_BUFFER, TEXT("filte")},
        {1, TEXT("filter"), STRSAFE_E_INSUFFICIENT_BUFFER, TEXT("")},
        {4, TEXT(""), S_OK, TEXT("")},
        {4, nullptr, S_OK, TEXT("")},
        {static_cast<size_t>(STRSAFE_MAX_CCH) + 1, TEXT("x"), STRSAFE_E_INVALID_PARAMETER,
         TEXT("#######")},
    };
    for (const CopyCase& c : cases) {
        TCHAR buffer[8];
        // The # fill makes any cell the call leaves untouched visible in the comparison.
        std::fill(std::begin(buffer), std::end(buffer), TEXT('#'));
        // The terminator in the last cell keeps tstring(buffer) bounded even when the call writes
        // nothing.
        buffer[7] = 0;
        EXPECT_EQ(StringCchCopy(buffer, c.size, c.source), c.result) << c.size;
        EXPECT_EQ(tstring(buffer), tstring(c.expected)) << c.size;
    }
    // A size of 0 writes nothing at all.
    TCHAR untouched[2] = {TEXT('u'), 0};
    EXPECT_EQ(StringCchCopy(untouched, 0, TEXT("x")), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(untouched[0], TEXT('u'));
    // Byte sizes count the character width.
    TCHAR bytes[4];
    // sizeof bytes counts bytes, which the Cb form turns into four characters in either build;
    // abcd needs five with its terminator, so it is cut to abc.
    EXPECT_EQ(StringCbCopy(bytes, sizeof bytes, TEXT("abcd")), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tstring(bytes), tstring(TEXT("abc")));
    // The N form copies at most 2 source characters, which fit within 4.
    EXPECT_EQ(StringCchCopyN(bytes, 4, TEXT("abcdef"), 2), S_OK);
    EXPECT_EQ(tstring(bytes), tstring(TEXT("ab")));
}

TEST(StrSafe, CatAppendsWithinTheWholeBuffer) {
    TCHAR buffer[8] = TEXT("in");
    EXPECT_EQ(StringCchCat(buffer, 8, TEXT("put")), S_OK);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("input")));
    // 8 cells hold 7 characters; input already has 5, so only 2 of the 4 appended characters fit:
    // "input p".
    EXPECT_EQ(StringCchCat(buffer, 8, TEXT(" pin")), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("input p")));
    // The buffer is already full, so nothing more fits and the text is unchanged.
    EXPECT_EQ(StringCbCat(buffer, sizeof buffer, TEXT("x")), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("input p")));
    // A destination with no terminator inside its size is refused unchanged.
    TCHAR full[3] = {TEXT('a'), TEXT('b'), TEXT('c')};
    EXPECT_EQ(StringCchCat(full, 3, TEXT("d")), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(full[2], TEXT('c'));
}

TEST(StrSafe, PrintfFormatsInTheCallersWidth) {
    TCHAR buffer[16];
    // %s is text of the function's own width in both builds.
    EXPECT_EQ(StringCchPrintf(buffer, 16, TEXT("%s %d"), TEXT("pin"), 42), S_OK);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("pin 42")));
    // %08x gives eight characters; a 5-character buffer keeps the first four, "0000", and the
    // terminator.
    EXPECT_EQ(StringCchPrintf(buffer, 5, TEXT("%08x"), 0xBEEFu), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("0000")));
    // The Cb form gets sizeof buffer, 16 characters' worth of bytes in either build.
    EXPECT_EQ(StringCbPrintf(buffer, sizeof buffer, TEXT("%ld"), static_cast<LONG>(-7)), S_OK);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("-7")));
}

TEST(StrSafe, LengthStopsAtTheLimit) {
    size_t length = 99;
    EXPECT_EQ(StringCchLength(TEXT("abc"), 4, &length), S_OK);
    EXPECT_EQ(length, 3u);
    // abc's terminator is not within a limit of 3, so the call fails and sets length to 0.
    EXPECT_EQ(StringCchLength(TEXT("abc"), 3, &length), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(StringCchLength(nullptr, 3, &length), STRSAFE_E_INVALID_PARAMETER);
    // The Cb length is in bytes: two characters times the character width.
    EXPECT_EQ(StringCbLength(TEXT("ab"), 3 * sizeof(TCHAR), &length), S_OK);
    EXPECT_EQ(length, 2 * sizeof(TCHAR));
}

TEST(GenericText, LstrAndTcsFunctionsAgree) {
    TCHAR buffer[32];
    // lstrcpy and lstrcat do no bounds checks; SampleGrabber's 13 characters fit the 32 cells.
    lstrcpy(buffer, TEXT("Sample"));
    lstrcat(buffer, TEXT("Grabber"));
    EXPECT_EQ(lstrlen(buffer), 13);
    EXPECT_EQ(_tcslen(buffer), 13u);
    EXPECT_EQ(lstrcmpi(buffer, TEXT("samplegrabber")), 0);
    EXPECT_LT(lstrcmp(TEXT("Abc"), TEXT("abc")), 0);
    EXPECT_EQ(_tcsicmp(buffer, TEXT("SAMPLEGRABBER")), 0);
    // The count 6 includes the terminator, so five characters are copied.
    lstrcpyn(buffer, TEXT("truncated"), 6);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("trunc")));
    EXPECT_EQ(_ttoi(TEXT("123")), 123);
    // wsprintf returns the number of characters written without the terminator: "n=5" is 3.
    EXPECT_EQ(wsprintf(buffer, TEXT("%s=%u"), TEXT("n"), 5u), 3);
    EXPECT_EQ(tstring(buffer), tstring(TEXT("n=5")));
}

TEST(GenericText, FileAndProfileNamesTakeTheGenericWidth) {
    std::string folder = ::testing::TempDir() + "tchar-" + std::to_string(GetCurrentProcessId());
    ::mkdir(folder.c_str(), 0700);
    tstring path;
    // Each char is cast to TCHAR one at a time, so the 8-bit build gets the path unchanged and the
    // UNICODE build gets each byte widened.
    for (char c : folder + "/settings.ini")
        path += static_cast<TCHAR>(c);
    ASSERT_TRUE(WritePrivateProfileString(TEXT("Filter"), TEXT("Gain"), TEXT("12"), path.c_str()));
    TCHAR value[8];
    // Section and key names are matched regardless of case.
    EXPECT_EQ(
        GetPrivateProfileString(TEXT("filter"), TEXT("GAIN"), TEXT(""), value, 8, path.c_str()),
        2u);
    EXPECT_EQ(tstring(value), tstring(TEXT("12")));
    EXPECT_EQ(GetPrivateProfileInt(TEXT("Filter"), TEXT("Gain"), 0, path.c_str()), 12u);
    // Opening the same path with CreateFile checks that the generic file name reaches the file the
    // profile write created.
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_GT(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);
    EXPECT_TRUE(DeleteFile(path.c_str()));
}

} // namespace
