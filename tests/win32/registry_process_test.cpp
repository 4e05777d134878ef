// The registry shared by real processes: concurrent writers, and a writer
// killed in the middle of its work.
#include "child_process.h"
#include "test_env.h"

#include <windows.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

namespace {
std::string integrityOf(const char* path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    std::string result = sqlite3_step(statement) == SQLITE_ROW
                             ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                             : "no answer";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}
} // namespace

TEST(RegistryProcesses, TwoProcessesWritingAtOnceLoseNothing) {
    // Each peer writes 500 DWORD values, named by its prefix plus an index, under
    // Software\KvConcurrent. The "ready" lines show both have started before either is told to go.
    kvtest::ChildProcess first({KV_WIN32_PEER, "write", "first", "500"});
    kvtest::ChildProcess second({KV_WIN32_PEER, "write", "second", "500"});
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    // Both start together, so the writes really interleave.
    first.send("go");
    second.send("go");
    EXPECT_EQ(first.readLine(), "done");
    EXPECT_EQ(second.readLine(), "done");
    EXPECT_EQ(first.wait().exitCode, 0);
    EXPECT_EQ(second.wait().exitCode, 0);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KvConcurrent", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // Every name from both writers must be present with its own index as the value. A write lost
    // under contention shows as a failed query or a wrong number.
    for (const char* prefix : {"first", "second"}) {
        for (DWORD i = 0; i < 500; ++i) {
            std::string name = prefix + std::to_string(i);
            DWORD value = 0xFFFFFFFF, size = sizeof value;
            ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS)
                << name;
            EXPECT_EQ(value, i);
        }
    }
    RegCloseKey(key);
}

TEST(RegistryProcesses, AKilledWriterLeavesTheLastCommittedState) {
    for (int round = 0; round < 3; ++round) {
        kvtest::ChildProcess writer({KV_WIN32_PEER, "churn"});
        // Let it commit a few rounds, then kill it at an arbitrary moment
        // (most of its time is spent inside a 256 KiB write).
        DWORD lastReported = 0;
        // The number of commits read before the kill grows with the round (5, 12, 19), so each
        // kill lands at a different point.
        for (int i = 0; i < 5 + round * 7; ++i) {
            std::string line = writer.readLine();
            ASSERT_FALSE(line.empty()) << "the writer stopped";
            lastReported = static_cast<DWORD>(std::stoul(line));
        }
        // Lines already in the pipe when the kill lands are still read, with 200 passed to
        // readLine, so lastReported ends as the last commit the writer announced.
        writer.kill(SIGKILL);
        for (std::string line; !(line = writer.readLine(200)).empty();)
            lastReported = static_cast<DWORD>(std::stoul(line));
        EXPECT_EQ(writer.wait().signal, SIGKILL);

        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KvChurn", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        DWORD seq = 0, size = sizeof seq;
        ASSERT_EQ(
            RegQueryValueExA(key, "seq", nullptr, nullptr, reinterpret_cast<BYTE*>(&seq), &size),
            ERROR_SUCCESS);
        // Every reported commit is there; at most the one in flight is more.
        EXPECT_GE(seq, lastReported);
        // seq may be one above lastReported when a commit completed but its report line never came
        // out before the kill.
        EXPECT_LE(seq, lastReported + 1);
        std::string blob(256 * 1024, '\0');
        size = static_cast<DWORD>(blob.size());
        ASSERT_EQ(RegQueryValueExA(key, "blob", nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(blob.data()), &size),
                  ERROR_SUCCESS);
        ASSERT_EQ(size, blob.size());
        // All 256 KiB must be a single repeated byte; a mix of bytes would mean a write that was
        // only partly kept.
        EXPECT_EQ(blob.find_first_not_of(blob[0]), std::string::npos) << "a torn value";
        // The fill byte is compared with seq and seq + 1 modulo 251. For example, with seq 300
        // either 49 or 50 is accepted.
        char expected = static_cast<char>(seq % 251), next = static_cast<char>((seq + 1) % 251);
        EXPECT_TRUE(blob[0] == expected || blob[0] == next);
        RegCloseKey(key);
        // The key is removed so that the next round's writer starts from nothing.
        EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KvChurn"), ERROR_SUCCESS);
    }
    // After three killed writers, the file named by KELVANE_REGISTRY must still pass SQLite's
    // integrity check.
    EXPECT_EQ(integrityOf(std::getenv("KELVANE_REGISTRY")), "ok");
}

TEST(RegistryProcesses, DefaultLocationIsUnderTheXdgDataDirectory) {
    std::string xdg = kvtest::scratchDir() + "/xdg-default";
    // With KELVANE_REGISTRY set empty, the location follows XDG_DATA_HOME, so the database is
    // expected at kelvane/registry.db below it.
    kvtest::ChildProcess writer({KV_WIN32_PEER, "write", "x", "1"},
                                {"KELVANE_REGISTRY=", "XDG_DATA_HOME=" + xdg});
    ASSERT_EQ(writer.readLine(), "ready");
    EXPECT_EQ(writer.ask("go"), "done");
    EXPECT_EQ(writer.wait().exitCode, 0);
    EXPECT_EQ(access((xdg + "/kelvane/registry.db").c_str(), F_OK), 0);
}

TEST(RegistryProcesses, AnUnusableDatabaseFailsCallsCleanly) {
    std::string notADatabase = kvtest::scratchDir() + "/not-a-database.db";
    std::ofstream(notADatabase) << std::string(4096, 'x');
    // One path is a file of 4096 'x' bytes, and the other lies under a directory that cannot exist
    // in /proc. For both, the peer must exit with 2.
    for (const std::string& path : {notADatabase, std::string("/proc/no-such-dir/registry.db")}) {
        SCOPED_TRACE(path);
        auto result =
            kvtest::runProgram({KV_WIN32_PEER, "write", "x", "1"}, {"KELVANE_REGISTRY=" + path});
        EXPECT_EQ(result.exitCode, 2) << "the key could not be created, without a crash";
    }
    std::ifstream in(notADatabase, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, std::string(4096, 'x')) << "a foreign file is left as it was";
}
