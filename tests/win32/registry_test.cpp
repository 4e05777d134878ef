/*
 * Exercises the registry API within one process. It covers value types and buffer sizing, wide and
 * ANSI strings converted by the current locale, case-insensitive names that keep their spelling,
 * enumeration order, deletion, default values, separate roots and handle checks. It also covers
 * the backing SQLite file's mode and journal, and concurrent writes from threads and from a forked
 * child. The Registry fixture gives each test its own key under Software\KvTest in
 * HKEY_CURRENT_USER, created in SetUp with full access and deleted with its whole tree in
 * TearDown.
 */
#include "test_env.h"

#include <windows.h>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Each test works below a key of its own and removes it afterwards.
class Registry : public ::testing::Test {
protected:
    // Naming the key after the test keeps tests apart, so a leftover from one cannot change
    // another's enumeration results.
    void SetUp() override {
        root_ = std::string("Software\\KvTest\\") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    // The handle is closed before the tree is deleted. The delete's status is not checked, so
    // teardown does not fail a test on its own.
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str());
    }
    // Creates or opens the path below parent with full access. A failure is recorded without
    // aborting the test, and the handle is then null. The caller closes the returned handle.
    HKEY create(HKEY parent, const char* path, DWORD* disposition = nullptr) {
        HKEY result = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result,
                                  disposition),
                  ERROR_SUCCESS);
        return result;
    }
    LSTATUS open(HKEY parent, const char* path, HKEY* result) {
        return RegOpenKeyExA(parent, path, 0, KEY_READ, result);
    }
    // Reads a value as text in two calls: the first, without a buffer, learns the size in bytes,
    // and the second fills a string of that size. One trailing zero is dropped, and "<missing>"
    // stands for any failure of the first query.
    std::string queryString(HKEY key, const char* name) {
        DWORD size = 0, type = 0;
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return "<missing>";
        std::string data(size, '\0');
        EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(data.data()), &size),
                  ERROR_SUCCESS);
        data.resize(size);
        if (!data.empty() && data.back() == '\0') data.pop_back();
        return data;
    }
    HKEY key_ = nullptr;
    std::string root_;
};

// Casts any pointer to the const BYTE* that RegSetValueExA takes.
const BYTE* bytes(const void* p) {
    return static_cast<const BYTE*>(p);
}
} // namespace

TEST_F(Registry, ValuesOfEveryTypeRoundTrip) {
    DWORD dword = 0xDEADBEEF;
    ULONGLONG qword = 0x0123456789ABCDEFull;
    // The literal adds its own zero after the explicit one, so multi ends in two zeros and sizeof
    // gives 9.
    const char multi[] = "one\0two\0";
    const BYTE binary[] = {0, 1, 2, 255};
    struct Case {
        const char* name;
        DWORD type;
        const void* data;
        DWORD size;
    } cases[] = {
        {"sz", REG_SZ, "hello", 6},
        {"expand", REG_EXPAND_SZ, "%HOME%\\x", 9},
        {"multi", REG_MULTI_SZ, multi, sizeof multi},
        {"dword", REG_DWORD, &dword, 4},
        {"qword", REG_QWORD, &qword, 8},
        {"binary", REG_BINARY, binary, 4},
        {"empty", REG_BINARY, nullptr, 0},
    };
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key_, c.name, 0, c.type, bytes(c.data), c.size), ERROR_SUCCESS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD type = 0, size = 0;
        // Size query, short buffer, exact buffer.
        ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        // One byte more than the value is allocated and filled with 0xCC, so the last check
        // catches a write past the value's size.
        std::vector<BYTE> data(c.size + 1, 0xCC);
        if (c.size) {
            // A buffer one byte short must give ERROR_MORE_DATA and report the full size back.
            // This is skipped for the empty value, where size - 1 would wrap around.
            DWORD small = c.size - 1;
            EXPECT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, data.data(), &small),
                      ERROR_MORE_DATA);
            EXPECT_EQ(small, c.size);
        }
        DWORD exact = c.size;
        ASSERT_EQ(RegQueryValueExA(key_, c.name, nullptr, nullptr, data.data(), &exact),
                  ERROR_SUCCESS);
        EXPECT_EQ(exact, c.size);
        if (c.size) {
            EXPECT_EQ(std::memcmp(data.data(), c.data, c.size), 0);
        }
        EXPECT_EQ(data[c.size], 0xCC) << "wrote past the value";
    }
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key_, "absent", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    BYTE buffer[4];
    // A data buffer without a size pointer is rejected with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegQueryValueExA(key_, "sz", nullptr, nullptr, buffer, nullptr),
              ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, StringsCrossBetweenTheWideAndAnsiForms) {
    // "Grüße" is 5 characters plus a zero, 6 wide characters. The wide size query returns sizeof
    // wide, a byte count that includes the zero.
    const wchar_t wide[] = L"Gr\u00FC\u00DFe";
    ASSERT_EQ(RegSetValueExW(key_, L"greeting", 0, REG_SZ, bytes(wide), sizeof wide),
              ERROR_SUCCESS);
    DWORD size = 0;
    RegQueryValueExW(key_, L"greeting", nullptr, nullptr, nullptr, &size);
    EXPECT_EQ(size, sizeof wide);
    // Under a UTF-8 locale, the ANSI read turns ü and ß into two bytes each. The name is asked in
    // capitals, which also checks case-insensitive lookup. The block is skipped when newlocale
    // cannot make C.UTF-8.
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (utf8) {
        locale_t previous = uselocale(utf8);
        EXPECT_EQ(queryString(key_, "GREETING"), "Gr\xC3\xBC\xC3\x9F"
                                                 "e");
        uselocale(previous);
        freelocale(utf8);
    }
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t previous = uselocale(c);
    // The C locale cannot represent the two non-ASCII characters, so each becomes a single '?'.
    EXPECT_EQ(queryString(key_, "greeting"), "Gr??e");
    uselocale(previous);
    freelocale(c);

    ASSERT_EQ(RegSetValueExA(key_, "plain", 0, REG_SZ, bytes("abc"), 4), ERROR_SUCCESS);
    wchar_t back[8] = {};
    size = sizeof back;
    ASSERT_EQ(
        RegQueryValueExW(key_, L"plain", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size),
        ERROR_SUCCESS);
    // The narrow "abc" with its zero (4 bytes) comes back as 4 wide characters, so the reported
    // size counts wide bytes.
    EXPECT_EQ(size, 4 * sizeof(wchar_t));
    EXPECT_STREQ(back, L"abc");
}

TEST_F(Registry, NamesAreCaseInsensitiveButKeepTheirSpelling) {
    DWORD disposition = 0;
    HKEY mixed = nullptr, other = nullptr;
    // Wide names, so the test does not depend on the locale's character set.
    ASSERT_EQ(RegCreateKeyExW(key_, L"MixedCase\\\u00C4rger\\\u0416", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &mixed, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegSetValueExA(mixed, "Value", 0, REG_SZ, bytes("x"), 2);
    // Ä/ä and Ж/ж differ only in case, so this create opens the key made above and "VALUE" finds
    // "Value".
    ASSERT_EQ(RegCreateKeyExW(key_, L"MIXEDCASE\\\u00E4RGER\\\u0436", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &other, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(queryString(other, "VALUE"), "x");

    char name[64];
    DWORD cch = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Enumeration returns the spelling used at creation, "MixedCase", with length 9 not counting
    // its zero.
    EXPECT_STREQ(name, "MixedCase");
    EXPECT_EQ(cch, 9u);
    cch = sizeof name;
    DWORD type = 0;
    ASSERT_EQ(RegEnumValueA(other, 0, name, &cch, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Value");
    RegCloseKey(mixed);
    RegCloseKey(other);
}

TEST_F(Registry, EnumerationOrderLimitsAndEnd) {
    for (const char* sub : {"charlie", "Alpha", "bravo"})
        RegCloseKey(create(key_, sub));
    for (const char* value : {"zulu", "yankee", "xray"})
        RegSetValueExA(key_, value, 0, REG_SZ, bytes("v"), 2);
    std::vector<std::string> keys, values;
    char name[16];
    DWORD cch;
    for (DWORD i = 0;; ++i) {
        cch = sizeof name;
        LSTATUS status = RegEnumKeyExA(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        cch = sizeof name;
        DWORD size = 0;
        LSTATUS status = RegEnumValueA(key_, i, name, &cch, nullptr, nullptr, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(status, ERROR_SUCCESS);
        EXPECT_EQ(size, 2u);
        values.push_back(name);
    }
    // Subkeys come back sorted without regard to case (Alpha before bravo), while values come back
    // in the order they were set.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "bravo", "charlie"}));
    EXPECT_EQ(values, (std::vector<std::string>{"zulu", "yankee", "xray"}));
    cch = 5; // "Alpha" needs 6 with its zero
    EXPECT_EQ(RegEnumKeyExA(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    BYTE small[1];
    DWORD size = sizeof small;
    cch = sizeof name;
    // The data "v" plus its zero is 2 bytes. A 1-byte buffer gives ERROR_MORE_DATA and reports the
    // 2 bytes needed.
    EXPECT_EQ(RegEnumValueA(key_, 0, name, &cch, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 2u);
}

TEST_F(Registry, DeletingKeysValuesAndTrees) {
    RegCloseKey(create(key_, "tree\\a\\b"));
    HKEY leaf = create(key_, "tree\\c");
    RegSetValueExA(leaf, "v", 0, REG_SZ, bytes("x"), 2);

    // RegDeleteKeyA removes only a key without subkeys, and tree has a and c below it.
    EXPECT_EQ(RegDeleteKeyA(key_, "tree"), ERROR_ACCESS_DENIED) << "has subkeys";
    EXPECT_EQ(RegDeleteKeyA(key_, "tree\\nothing"), ERROR_FILE_NOT_FOUND);
    // Value names match without regard to case, so "V" deletes "v" and the second delete finds
    // nothing.
    EXPECT_EQ(RegDeleteValueA(leaf, "V"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(leaf, "v"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(key_, "TREE\\C"), ERROR_SUCCESS);
    // The open handle to the deleted key reports it.
    EXPECT_EQ(RegSetValueExA(leaf, "v", 0, REG_SZ, bytes("x"), 2), ERROR_KEY_DELETED);
    RegCloseKey(leaf);

    HKEY tree = nullptr;
    ASSERT_EQ(open(key_, "tree", &tree), ERROR_SUCCESS);
    RegSetValueExA(tree, "kept?", 0, REG_SZ, bytes("x"), 2);
    // With a null subkey, RegDeleteTreeA removes the key's subkeys and values but keeps the key
    // itself, as the next checks show.
    EXPECT_EQ(RegDeleteTreeA(tree, nullptr), ERROR_SUCCESS) << "empties, keeps the key";
    HKEY probe = nullptr;
    EXPECT_EQ(open(key_, "tree\\a", &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(queryString(tree, "kept?"), "<missing>");
    RegCloseKey(tree);
    // A deeper tree is rebuilt so that deleting by name removes several levels at once. A repeated
    // delete of the gone key reports ERROR_FILE_NOT_FOUND.
    RegCloseKey(create(key_, "tree\\a\\b\\c"));
    EXPECT_EQ(RegDeleteTreeA(key_, "tree"), ERROR_SUCCESS);
    EXPECT_EQ(open(key_, "tree", &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(key_, "tree"), ERROR_FILE_NOT_FOUND);
    // An empty path names the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED) << "roots stay";
}

TEST_F(Registry, DefaultValuesAndRegSetValue) {
    // RegSetValueA creates each missing key along the path and sets the default value of the last
    // one. A length of 0 is passed, yet the full string still comes back.
    ASSERT_EQ(RegSetValueA(key_, "CLSID\\{1}\\InprocServer32", REG_SZ, "/lib/x.ax", 0),
              ERROR_SUCCESS);
    HKEY server = nullptr;
    ASSERT_EQ(open(key_, "clsid\\{1}\\inprocserver32", &server), ERROR_SUCCESS);
    // A null name and an empty name both reach the default value.
    EXPECT_EQ(queryString(server, nullptr), "/lib/x.ax");
    EXPECT_EQ(queryString(server, ""), "/lib/x.ax");
    // RegSetValueA rejects REG_DWORD with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegSetValueA(key_, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
    RegCloseKey(server);
}

TEST_F(Registry, RootsAreSeparateAndHandlesAreChecked) {
    // A key made under HKEY_CLASSES_ROOT must not be visible under the other two roots.
    HKEY cr = create(HKEY_CLASSES_ROOT, "KvTestRootCheck");
    HKEY probe = nullptr;
    EXPECT_EQ(open(HKEY_CURRENT_USER, "KvTestRootCheck", &probe), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "KvTestRootCheck", &probe), ERROR_FILE_NOT_FOUND);
    RegCloseKey(cr);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "KvTestRootCheck"), ERROR_SUCCESS);

    // Closing a predefined root succeeds. An ordinary handle closed twice fails the second time,
    // and setting a value through it fails too.
    EXPECT_EQ(RegCloseKey(HKEY_CLASSES_ROOT), ERROR_SUCCESS);
    HKEY closed = create(key_, "closed");
    EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(closed, "v", 0, REG_SZ, bytes("x"), 2), ERROR_INVALID_HANDLE);
    // A doubled backslash, which makes an empty path segment, is invalid, and so is a
    // 256-character name. One trailing backslash is accepted.
    EXPECT_EQ(open(key_, "a\\\\b", &probe), ERROR_INVALID_PARAMETER);
    std::string tooLong(256, 'k');
    EXPECT_EQ(RegCreateKeyA(key_, tooLong.c_str(), &probe), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyA(key_, "trailing\\", &probe), ERROR_SUCCESS);
    RegCloseKey(probe);
}

TEST_F(Registry, StoredInAnOwnerOnlyWalDatabaseNamedByTheEnvironment) {
    const char* path = std::getenv("KELVANE_REGISTRY");
    ASSERT_NE(path, nullptr);
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST_F(Registry, ThreadsWritingAtOnceLoseNothing) {
    std::vector<std::thread> threads;
    // Four threads each write 100 distinct names to the same key, so enumeration must count 400
    // values. t is captured by value so each thread keeps its own prefix.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (DWORD i = 0; i < 100; ++i) {
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_EQ(RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, bytes(&i), 4),
                          ERROR_SUCCESS);
            }
        });
    for (auto& thread : threads)
        thread.join();
    DWORD count = 0;
    char name[32];
    // Counts successful enumerations from index 0 until the first failure, resetting the name size
    // before each call.
    for (DWORD cch = sizeof name; RegEnumValueA(key_, count, name, &cch, nullptr, nullptr, nullptr,
                                                nullptr) == ERROR_SUCCESS;
         cch = sizeof name)
        ++count;
    EXPECT_EQ(count, 400u);
}

// The connection must not cross fork(): the child opens its own and both
// processes go on writing.
TEST_F(Registry, ForkedChildWritesThroughItsOwnConnection) {
    RegSetValueExA(key_, "before", 0, REG_SZ, bytes("p"), 2);
    // The child makes only registry calls on a fresh handle and leaves through _exit, skipping
    // gtest and the destructors inherited from the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HKEY key = nullptr;
        bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, root_.c_str(), 0, KEY_ALL_ACCESS, &key) ==
                      ERROR_SUCCESS &&
                  RegSetValueExA(key, "child", 0, REG_SZ, bytes("c"), 2) == ERROR_SUCCESS;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child's write is visible to the parent, and the parent's own connection still reads and
    // writes after the fork.
    EXPECT_EQ(queryString(key_, "child"), "c");
    EXPECT_EQ(RegSetValueExA(key_, "after", 0, REG_SZ, bytes("p"), 2), ERROR_SUCCESS);
    EXPECT_EQ(queryString(key_, "before"), "p");
}
