// The test program's own table, compiled from data/full.rc at build time:
// every statement kind lands in the table with the values the script gives.
#include "afxwin.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Searches the program's own table (null module), stores the size when asked, and returns the
// locked data cast to T. It returns null when no entry matches.
template <class T> const T* lookup(LPCSTR name, LPCSTR type, DWORD* size = nullptr) {
    HRSRC found = FindResourceA(nullptr, name, type);
    if (!found) return nullptr;
    if (size) *size = SizeofResource(nullptr, found);
    return static_cast<const T*>(LockResource(LoadResource(nullptr, found)));
}

// Reads a string resource by id as exactly its stored size in bytes. A failed lookup returns
// "<missing>", so it shows up in the comparison instead of dereferencing null.
std::string text(UINT id) {
    DWORD size = 0;
    const char* s = lookup<char>(MAKEINTRESOURCE(id), MAKEINTRESOURCE(RT_STRING), &size);
    return s ? std::string(s, size) : "<missing>";
}

TEST(ResourceTable, DialogKeepsStylesFontMenuAndControls) {
    const auto* d = lookup<KvDialogData>(MAKEINTRESOURCE(102), MAKEINTRESOURCE(RT_DIALOG));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->style,
              static_cast<unsigned long>(DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION |
                                         WS_SYSMENU | WS_THICKFRAME | DS_SETFONT));
    EXPECT_EQ(d->exStyle, static_cast<unsigned long>(WS_EX_APPWINDOW));
    EXPECT_EQ(d->cx, 320);
    EXPECT_EQ(d->cy, 200);
    EXPECT_STREQ(d->caption, "Main Dialog"); // adjacent literals join
    EXPECT_EQ(d->pointSize, 8);
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->menuId, 129u);
    EXPECT_TRUE(d->extended);
    // ASSERT rather than EXPECT, because the loop below indexes expected by itemCount and must
    // stay within its eight entries.
    ASSERT_EQ(d->itemCount, 8u);

    struct Expected {
        const char* cls;
        const char* text;
        int id;
        unsigned long style;
        short x, y, cx, cy;
    };
    // Every control carries WS_CHILD | WS_VISIBLE on top of its own style bits.
    const unsigned long child = WS_CHILD | WS_VISIBLE;
    const Expected expected[] = {
        {"BUTTON", "OK", IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 263, 7, 50, 14},
        {"BUTTON", "Cancel", IDCANCEL, child | BS_PUSHBUTTON | WS_TABSTOP, 263, 24, 50, 14},
        {"LISTBOX", "", 1001,
         child | LBS_NOTIFY | WS_BORDER | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
         43, 73, 152, 105},
        {"STATIC", "Select:", IDC_STATIC, child | SS_LEFT | WS_GROUP, 43, 55, 74, 8},
        {"EDIT", "", 1002, child | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED,
         57, 40, 16, 15},
        {"BUTTON", "Check", 1003, child | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 40, 10},
        {"STATIC", "#128", IDC_STATIC, child | SS_ICON, 11, 17, 20, 20},
        {"STATIC", "x", IDC_STATIC, child | SS_CENTER, 1, 2, 3, 4}, // NOT WS_GROUP
    };
    // SCOPED_TRACE(i) names the control index in any failure.
    for (unsigned i = 0; i < d->itemCount; ++i) {
        SCOPED_TRACE(i);
        const KvDialogItemData& item = d->items[i];
        EXPECT_STREQ(item.className, expected[i].cls);
        EXPECT_STREQ(item.text, expected[i].text);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.style, expected[i].style);
        EXPECT_EQ(item.x, expected[i].x);
        EXPECT_EQ(item.y, expected[i].y);
        EXPECT_EQ(item.cx, expected[i].cx);
        EXPECT_EQ(item.cy, expected[i].cy);
    }
}

// The menu tree comes back as one flat array. A popup's children follow it directly, and MF_END
// marks the last entry of a level. So Exit closes File, Sub is both a popup and the last entry of
// Options, Deep closes Sub, and the separator and Start then continue and end the top level.
TEST(ResourceTable, MenuIsFlattenedWithPopupAndEndMarks) {
    const auto* m = lookup<KvMenuData>(MAKEINTRESOURCE(129), MAKEINTRESOURCE(RT_MENU));
    ASSERT_NE(m, nullptr);
    struct Expected {
        const char* text;
        unsigned id;
        unsigned flags;
    };
    const Expected expected[] = {
        {"File", 0, MF_POPUP},
        {"&Open", 32771, 0},
        {nullptr, 0, MF_SEPARATOR},
        {"E&xit", ID_APP_EXIT, MF_END},
        {"Options", 0, MF_POPUP},
        {"Checked", 200, MF_CHECKED},
        {"Grey", 201, MF_GRAYED},
        {"Sub", 0, MF_POPUP | MF_END},
        {"Deep", 202, MF_DISABLED | MF_END},
        {nullptr, 0, MF_SEPARATOR},
        {"Start", 32774, MF_END},
    };
    // std::size gives the 11 expected entries, and asserting the count keeps the loop inside the
    // array.
    ASSERT_EQ(m->count, std::size(expected));
    for (unsigned i = 0; i < m->count; ++i) {
        SCOPED_TRACE(i);
        // A separator's text is a null pointer, not an empty string, so it needs a separate check.
        if (expected[i].text)
            EXPECT_STREQ(m->items[i].text, expected[i].text);
        else
            EXPECT_EQ(m->items[i].text, nullptr);
        EXPECT_EQ(m->items[i].id, expected[i].id);
        EXPECT_EQ(m->items[i].flags, expected[i].flags);
    }
}

TEST(ResourceTable, StringsKeepEscapesAndConvertTheCodePage) {
    EXPECT_EQ(text(101), "Hello, \"world\"\n");
    EXPECT_EQ(text(102), "caf\xc3\xa9"); // 0xE9 in code page 1252 is U+00E9
    EXPECT_EQ(text(105), "sum");         // id from an expression in resource.h
    EXPECT_EQ(text(103), "off");         // #if / #elif / #else chose the last branch
    EXPECT_EQ(text(104), "from the included script");
    EXPECT_EQ(text(AFX_IDS_IDLEMESSAGE), "Ready"); // from the framework's afxres.rc

    char buffer[6];
    // The buffer holds 6 bytes, so LoadStringA copies only the first 5 characters, "Hello", adds a
    // zero and returns 5.
    EXPECT_EQ(LoadStringA(nullptr, 101, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Hello");
    // An unknown id returns 0 and still leaves the buffer empty.
    EXPECT_EQ(LoadStringA(nullptr, 999, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(ResourceTable, IconAndCustomDataAreTheReferencedFilesBytes) {
    // Reads the whole file in binary mode, so the comparisons below are byte for byte.
    auto fileBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    DWORD size = 0;
    const char* icon = lookup<char>(MAKEINTRESOURCE(128), MAKEINTRESOURCE(RT_GROUP_ICON), &size);
    ASSERT_NE(icon, nullptr);
    // The group-icon resource holds the referenced .ico file unchanged, byte for byte.
    EXPECT_EQ(std::string(icon, size), fileBytes(KVRC_TEST_DATA "/app.ico"));

    // Text names and types match without regard to case.
    const char* inf = lookup<char>("newproj.inf", "Template", &size);
    ASSERT_NE(inf, nullptr);
    EXPECT_EQ(std::string(inf, size), fileBytes(KVRC_TEST_DATA "/template/newproj.inf"));
}

// The version resource is stored as text lines of KEY=value. String blocks are addressed as
// StringFileInfo/<block>/<key>, and an empty value is kept as "key=".
TEST(ResourceTable, VersionBlockAndLanguages) {
    DWORD size = 0;
    const char* version = lookup<char>(MAKEINTRESOURCE(1), MAKEINTRESOURCE(RT_VERSION), &size);
    ASSERT_NE(version, nullptr);
    std::string lines(version, size);
    EXPECT_NE(lines.find("FILEVERSION=1,0,0,1\n"), std::string::npos);
    EXPECT_NE(lines.find("FILEFLAGS=0\n"), std::string::npos);
    EXPECT_NE(lines.find("StringFileInfo/040904B0/FileDescription=Kelvane template\n"),
              std::string::npos);
    EXPECT_NE(lines.find("StringFileInfo/040904B0/CompanyName=\n"), std::string::npos);
    EXPECT_NE(lines.find("VarFileInfo/Translation=0x0409,0x04b0\n"), std::string::npos);

    // The dialog after the second LANGUAGE statement is English (Australia).
    HRSRC other = FindResourceExA(nullptr, MAKEINTRESOURCE(RT_DIALOG), MAKEINTRESOURCE(103),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_AUS));
    ASSERT_NE(other, nullptr);
    // The handle FindResourceExA returns is read as the table entry itself. 0x0C09 is MAKELANGID
    // with LANG_ENGLISH 0x09 and SUBLANG_ENGLISH_AUS 0x03: (0x03 << 10) | 0x09.
    EXPECT_EQ(reinterpret_cast<const KvResource*>(other)->language, 0x0C09);
    // Editor data is parsed and left out.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(1), "TEXTINCLUDE"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "GUIDELINES", "DESIGNINFO"), nullptr);
}

TEST(ResourceTable, UnknownNamesAndTypesAreNotFound) {
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(4242), MAKEINTRESOURCE(RT_DIALOG)), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, "NEWPROJ.INF", "OTHERTYPE"), nullptr);
    // A name written as "#102" is read as the number 102, so both lookups return the same entry.
    EXPECT_EQ(FindResourceA(nullptr, "#102", MAKEINTRESOURCE(RT_DIALOG)),
              FindResourceA(nullptr, MAKEINTRESOURCE(102), MAKEINTRESOURCE(RT_DIALOG)));
    // Null handles are accepted: loading gives null and the size is zero.
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

} // namespace
