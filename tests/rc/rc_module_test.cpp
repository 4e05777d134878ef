// Each module carries its own table: a lookup names the module it searches,
// and a module's table goes away when the module is unloaded.
#include "afxwin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResourceModules, EachModuleIsSearchedOnItsOwn) {
    HMODULE module = LoadLibraryA(KVRC_TEST_MODULE);
    ASSERT_NE(module, nullptr);

    HRSRC own = FindResourceA(module, "ONLYHERE", "TEMPLATE");
    ASSERT_NE(own, nullptr);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, own)));
    // Inline data: strings without their zero, numbers as 16 bits, "L" as 32.
    EXPECT_EQ(std::string(data, SizeofResource(module, own)), std::string("abcAB"
                                                                          "ABCD"));

    EXPECT_EQ(FindResourceA(nullptr, "ONLYHERE", "TEMPLATE"), nullptr);
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(102), MAKEINTRESOURCE(RT_DIALOG)), nullptr);
    // Both hold a NEWPROJ.INF; each lookup gets its own module's.
    EXPECT_NE(FindResourceA(module, "NEWPROJ.INF", "TEMPLATE"),
              FindResourceA(nullptr, "NEWPROJ.INF", "TEMPLATE"));
    EXPECT_EQ(KvFindResourceModule("ONLYHERE", "TEMPLATE"), module);
    EXPECT_EQ(KvFindResourceModule("NEWPROJ.INF", "TEMPLATE"), GetModuleHandleA(nullptr));

    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(KvFindResourceModule("ONLYHERE", "TEMPLATE"), nullptr);
}

} // namespace
