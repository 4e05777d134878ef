// Profile strings: the user's win.ini and private files, lists, defaults,
// truncation, deletion, and writers in several threads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

class Profiles : public ::testing::Test {
protected:
    // Each test gets its own config folder, keyed by process id and test name, so tests never see
    // one another's files.
    void SetUp() override {
        home = ::testing::TempDir() + "kvprofile-" + std::to_string(GetCurrentProcessId()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    // Both win.ini and relative private file names end up in the kelvane subfolder, and this
    // returns one of them exactly as written.
    std::string read(const std::string& file) {
        std::ifstream in(home + "/kelvane/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string home;
};

TEST_F(Profiles, WinIniLivesInTheUsersConfigFolder) {
    ASSERT_TRUE(WriteProfileStringA("Capture", "Device", "\"Virtual Camera\""));
    // The file keeps the quotes exactly as they were given.
    EXPECT_EQ(read("win.ini"), "[Capture]\nDevice=\"Virtual Camera\"\n");
    char value[32];
    // Quotes around a value are not part of it; names ignore case.
    EXPECT_EQ(GetProfileStringA("CAPTURE", "device", "", value, sizeof value), 14u);
    EXPECT_STREQ(value, "Virtual Camera");
    // When the key is absent, the int form returns the default cast to UINT, so -3 comes back as
    // its unsigned bit pattern.
    EXPECT_EQ(GetProfileIntA("Capture", "Missing", -3), static_cast<UINT>(-3));
}

TEST_F(Profiles, DefaultsTruncationAndLists) {
    const char* file = "filter.ini";
    WritePrivateProfileStringA("Video", "Width", "640", file);
    WritePrivateProfileStringA("Video", "Height", "480x", file);
    WritePrivateProfileStringA("Audio", "Rate", "-44100", file);
    char value[8];
    // A missing key gives the default without its trailing blanks.
    EXPECT_EQ(GetPrivateProfileStringA("Video", "Depth", "24  ", value, 8, file), 2u);
    EXPECT_STREQ(value, "24");
    // A size of 3 leaves room for two characters and the terminator, so 640 becomes 64 and the
    // count is 2.
    EXPECT_EQ(GetPrivateProfileStringA("Video", "Width", nullptr, value, 3, file), 2u);
    EXPECT_STREQ(value, "64");
    // Parsing stops at the first non-digit, so 480x reads as 480.
    EXPECT_EQ(GetPrivateProfileIntA("Video", "Height", 0, file), 480u);
    // A leading minus is honoured once the result is cast back to int.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Audio", "Rate", 0, file)), -44100);

    char list[32];
    // A null section lists every section name in file order.
    DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file);
    // The count takes each name's zero but not the list's final one.
    EXPECT_EQ(std::string(list, n + 1), std::string("Video\0Audio\0\0", 13));
    n = GetPrivateProfileStringA("Video", nullptr, "", list, sizeof list, file);
    EXPECT_EQ(std::string(list, n + 1), std::string("Width\0Height\0\0", 14));
    // A short list buffer is cut at size - 2 and still ends in two zeros.
    n = GetPrivateProfileStringA("Video", nullptr, "", list, 8, file);
    EXPECT_EQ(n, 6u);
    // Height does not fit, leaving Width, its zero and the list's final zero, with the remaining
    // byte also zero.
    EXPECT_EQ(std::string(list, 8), std::string("Width\0\0\0", 8));
}

TEST_F(Profiles, NullValueDeletesKeyAndNullKeyDeletesSection) {
    const char* file = "filter.ini";
    WritePrivateProfileStringA("A", "one", "1", file);
    WritePrivateProfileStringA("A", "two", "2", file);
    WritePrivateProfileStringA("B", "three", "3", file);
    ASSERT_TRUE(WritePrivateProfileStringA("A", "one", nullptr, file));
    // A null key with a null value removes the whole B section, header included, as the expected
    // text shows.
    ASSERT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, file));
    EXPECT_EQ(read(file), "[A]\ntwo=2\n");
    // Comments and unknown lines survive a rewrite.
    std::ofstream(home + "/kelvane/" + file, std::ios::app) << "; note\n";
    WritePrivateProfileStringA("A", "two", "22", file);
    // The unknown line stays in place after the rewritten key instead of being dropped.
    EXPECT_EQ(read(file), "[A]\ntwo=22\n; note\n");
}

TEST_F(Profiles, WideFormsShareTheFile) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"Filter", L"Name", L"Tee", L"wide.ini"));
    char narrow[8];
    // The narrow read finds what the wide write stored, with names matched regardless of case.
    EXPECT_EQ(GetPrivateProfileStringA("filter", "name", "", narrow, 8, "wide.ini"), 3u);
    EXPECT_STREQ(narrow, "Tee");
    wchar_t wide[8];
    EXPECT_EQ(GetPrivateProfileStringW(L"Filter", L"Name", L"", wide, 8, L"wide.ini"), 3u);
    EXPECT_STREQ(wide, L"Tee");
}

TEST_F(Profiles, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                WritePrivateProfileStringA("S", key.c_str(), "v", "busy.ini");
            }
        });
    for (auto& w : writers)
        w.join();
    char list[4096];
    DWORD n = GetPrivateProfileStringA("S", nullptr, "", list, sizeof list, "busy.ini");
    int keys = 0;
    // The key list holds one zero per name and n leaves out the list's final zero, so counting
    // zeros among the first n characters counts the keys.
    for (DWORD i = 0; i < n; ++i)
        keys += list[i] == 0;
    EXPECT_EQ(keys, 100);
}

} // namespace
