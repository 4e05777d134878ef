// Identifiers: the registry text form of GUIDs, and new random UUIDs with
// their RPC text form.
#include <objbase.h>
#include <rpc.h>

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// A fixed GUID used to check text forms in both directions.
const GUID kRidgemark = {
    0x71CEFAA4, 0xD18E, 0x48AC, {0xB3, 0xCB, 0x79, 0x0D, 0x36, 0x11, 0x6D, 0x03}};

TEST(GuidText, FormatsUpperCaseWithBraces) {
    WCHAR text[39];
    // The text takes 38 characters plus the terminator, and the return value counts the
    // terminator; with only 38 slots there is no room for it, so the call returns 0.
    EXPECT_EQ(StringFromGUID2(kRidgemark, text, 39), 39);
    EXPECT_STREQ(text, L"{71CEFAA4-D18E-48AC-B3CB-790D36116D03}");
    EXPECT_EQ(StringFromGUID2(kRidgemark, text, 38), 0) << "no room for the terminator";

    LPOLESTR owned = nullptr;
    // StringFromCLSID allocates the string with the task allocator, so it is freed with
    // CoTaskMemFree.
    ASSERT_EQ(StringFromCLSID(kRidgemark, &owned), S_OK);
    EXPECT_STREQ(owned, L"{71CEFAA4-D18E-48AC-B3CB-790D36116D03}");
    CoTaskMemFree(owned);
}

TEST(GuidText, ParsesStrictlyInEitherCase) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(L"{71cefaa4-d18e-48ac-b3cb-790d36116d03}", &parsed), S_OK);
    EXPECT_EQ(parsed, kRidgemark);
    IID iid{};
    ASSERT_EQ(IIDFromString(L"{71CEFAA4-D18E-48AC-B3CB-790D36116D03}", &iid), S_OK);
    EXPECT_EQ(iid, kRidgemark);
    // A null string is accepted and gives GUID_NULL.
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, GUID_NULL);

    const wchar_t* bad[] = {
        L"",
        L"71CEFAA4-D18E-48AC-B3CB-790D36116D03",    // no braces
        L"{71CEFAA4-D18E-48AC-B3CB-790D36116D03",   // no closing brace
        L"{71CEFAA4-D18E-48AC-B3CB-790D36116D03}x", // trailing text
        L"{71CEFAA4-D18E-48AC-B3CB-790D36116D0G}",  // not a digit
        L"{71CEFAA4D-18E-48AC-B3CB-790D36116D03}",  // hyphen out of place
        L"{71CEFAA4-D18E-48AC-B3CB-790D36116D 3}",
        L"{+1CEFAA4-D18E-48AC-B3CB-790D36116D03}",
    };
    for (const wchar_t* text : bad) {
        // parsed is reset before each attempt so the check that a failed parse leaves it unchanged
        // means something.
        parsed = kRidgemark;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING) << text;
        EXPECT_EQ(parsed, kRidgemark) << "untouched on failure";
        EXPECT_EQ(IIDFromString(text, &iid), CO_E_CLASSSTRING) << text;
    }
}

TEST(Uuid, RandomVersion4WithTheStandardVariant) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        UUID id;
        ASSERT_EQ(UuidCreate(&id), RPC_S_OK);
        // The top four bits of Data3 hold the version (4), and the top two bits of Data4[0] hold
        // the variant, binary 10.
        EXPECT_EQ(id.Data3 >> 12, 4);
        EXPECT_EQ(id.Data4[0] >> 6, 2);
        RPC_CSTR text = nullptr;
        ASSERT_EQ(UuidToStringA(&id, &text), RPC_S_OK);
        std::string s(reinterpret_cast<char*>(text));
        ASSERT_EQ(s.size(), 36u);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef-"), std::string::npos) << s;
        // Index 14 is the first digit of the third group (8 digits, hyphen, 4 digits, hyphen),
        // which holds the version digit.
        EXPECT_EQ(s[14], '4');
        UUID back;
        ASSERT_EQ(UuidFromStringA(text, &back), RPC_S_OK);
        EXPECT_EQ(back, id);
        // RpcStringFreeA also sets the caller's pointer to null.
        EXPECT_EQ(RpcStringFreeA(&text), RPC_S_OK);
        EXPECT_EQ(text, nullptr);
        seen.insert(s);
    }
    // All 2000 text forms are distinct.
    EXPECT_EQ(seen.size(), 2000u);

    GUID guid;
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(guid.Data3 >> 12, 4);
}

TEST(Uuid, TextFormMatchesTheRegistryForm) {
    RPC_CSTR text = nullptr;
    ASSERT_EQ(UuidToStringA(&kRidgemark, &text), RPC_S_OK);
    // The RPC text form is lower case and has no braces, unlike the registry form.
    EXPECT_STREQ(reinterpret_cast<char*>(text), "71cefaa4-d18e-48ac-b3cb-790d36116d03");
    RpcStringFreeA(&text);

    UUID id;
    const char* bad[] = {
        "", "71cefaa4-d18e-48ac-b3cb-790d36116d0", "{71cefaa4-d18e-48ac-b3cb-790d36116d03}",
        "71cefaa4-d18e-48ac-b3cb-790d36116d03 ", "71cefaa4_d18e-48ac-b3cb-790d36116d03"};
    for (const char* s : bad)
        EXPECT_EQ(UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(s)), &id),
                  RPC_S_INVALID_STRING_UUID)
            << s;
    // A null string gives the nil UUID and success.
    ASSERT_EQ(UuidFromStringA(nullptr, &id), RPC_S_OK);
    EXPECT_EQ(id, GUID_NULL);
}

} // namespace
