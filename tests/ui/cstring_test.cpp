// CString: the operations code built on the framework relies on.
#include "test_app.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringTest, SlicingClampsAndSearches) {
    CString s("Open Media File");
    EXPECT_EQ(s.GetLength(), 15);
    EXPECT_EQ(s.Left(4), "Open");
    EXPECT_EQ(s.Mid(5, 5), "Media");
    EXPECT_EQ(s.Mid(11), "File");
    EXPECT_EQ(s.Right(4), "File");
    EXPECT_EQ(s.Left(99), s);
    // A negative start clamps to 0, so two characters from the front give "Op".
    EXPECT_EQ(s.Mid(-3, 2), "Op");
    EXPECT_EQ(s.Right(-1), "");
    EXPECT_EQ(s.Find(".wmv"), -1);
    EXPECT_EQ(CString("c:\\x.wmv\\clip.avi").Find(".wmv"), 4);
    // The search starts at index 3, which skips the 'e' at index 2 and finds the one in "Media".
    EXPECT_EQ(s.Find('e', 3), 6);
    EXPECT_EQ(s.ReverseFind('e'), 14);
    EXPECT_TRUE(CString().IsEmpty());
}

TEST(CStringTest, FormatBufferAndComparison) {
    CString s;
    s.Format("FAILED(0x%x) %s", 0x80004005u, "step");
    EXPECT_EQ(s, "FAILED(0x80004005) step");
    char* buffer = s.GetBuffer(260);
    std::strcpy(buffer, "short");
    // With no length given, ReleaseBuffer recounts up to the first zero, so the length becomes 5
    // even though 260 characters were reserved.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_TRUE(CString("abc") < CString("abd"));
    EXPECT_TRUE("abc" == CString("abc"));
    EXPECT_NE(CString("Abc"), "abc");
    EXPECT_EQ(CString("Abc").CompareNoCase("aBC"), 0);
    // An integer appended to a CString is added as a character code, here \x01, and not as the
    // digit "1".
    EXPECT_EQ(CString("colour") + 1 + 'x', "colour\x01x");
    CString wide(L"wide text");
    EXPECT_EQ(wide, "wide text");
    CString t("  pad  ");
    t.Trim();
    EXPECT_EQ(t, "pad");
}

TEST(CStringTest, LoadsFromTheStringTable) {
    CString s;
    EXPECT_TRUE(s.LoadString(IDS_GREETING));
    EXPECT_EQ(s, "Hello from the string table");
    EXPECT_EQ(CString(MAKEINTRESOURCE(IDS_GREETING)), s);
    // Id 4321 has no string-table entry, so loading it fails.
    EXPECT_FALSE(s.LoadString(4321));
}

} // namespace
