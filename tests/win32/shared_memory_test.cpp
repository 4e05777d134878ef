#include "child_process.h"

#include <windows.h>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Unique names per test and process; leftovers of a crashed run are removed.
class SharedMemory : public ::testing::Test {
protected:
    std::string name(const std::string& suffix) {
        std::string result = "kv-test-" + std::to_string(getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             suffix;
        names_.push_back(result);
        return result;
    }
    void TearDown() override {
        for (const auto& n : names_)
            KvUnlinkSharedMemory(n.c_str());
    }
    static HANDLE create(const std::string& name, DWORD size, DWORD protect = PAGE_READWRITE) {
        return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name.c_str());
    }
    static bool exists(const std::string& name) {
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        if (h) CloseHandle(h);
        return h != nullptr;
    }
    static struct stat objectStat(const std::string& name) {
        char posix[512];
        EXPECT_GT(KvSharedMemoryObjectName(name.c_str(), posix, sizeof posix), 0u);
        struct stat st {};
        int fd = shm_open(posix, O_RDONLY, 0);
        EXPECT_GE(fd, 0) << posix;
        fstat(fd, &st);
        close(fd);
        return st;
    }

private:
    std::vector<std::string> names_;
};
} // namespace

TEST_F(SharedMemory, SecondCreateGetsTheExistingZeroFilledObject) {
    std::string n = name("");
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE first = create(n, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    auto* a = static_cast<unsigned char*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a[i], 0) << i;

    HANDLE second = create(n, 5000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* b = static_cast<unsigned char*>(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    a[99] = 0x5A;
    EXPECT_EQ(b[99], 0x5A);
    // The creator's size stands: a view past it is refused.
    EXPECT_EQ(objectStat(n).st_size, 100);
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 101), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b + 10)); // any address inside a view
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST_F(SharedMemory, ObjectsAreOwnerOnlyInAPerUserNamespace) {
    std::string n = name("");
    HANDLE h = create(n, 64);
    ASSERT_NE(h, nullptr);
    char posix[512];
    ASSERT_GT(KvSharedMemoryObjectName(n.c_str(), posix, sizeof posix), 0u);
    EXPECT_NE(std::string(posix).find("-" + std::to_string(geteuid()) + "-"), std::string::npos);
    struct stat st = objectStat(n);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    CloseHandle(h);
}

TEST_F(SharedMemory, AnObjectOwnedByAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give an object to another user";
    std::string n = name("");
    char posix[512];
    ASSERT_GT(KvSharedMemoryObjectName(n.c_str(), posix, sizeof posix), 0u);
    int fd = shm_open(posix, O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(create(n, 64), nullptr);
}

TEST_F(SharedMemory, UnusualNamesWorkAndImpossibleOnesFail) {
    for (std::string suffix : {std::string("Local\\with/slash"), std::string("sp ace%\xC3\xA9")}) {
        std::string n = name(suffix);
        HANDLE h = create(n, 16);
        ASSERT_NE(h, nullptr) << n;
        EXPECT_TRUE(exists(n));
        CloseHandle(h);
    }
    std::string tooLong = name(std::string(300, 'x'));
    EXPECT_EQ(create(tooLong, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name("-absent").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(create(name("-empty"), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SharedMemory, BadHandlesAndAddressesFailWithoutEffect) {
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(0x7777), FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int local = 0;
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(UnmapViewOfFile(nullptr));

    HANDLE readOnly = create(name(""), 32, PAGE_READONLY);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    void* view = MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0);
    EXPECT_NE(view, nullptr);
    UnmapViewOfFile(view);
    CloseHandle(readOnly);
}

TEST_F(SharedMemory, UnnamedMappingsArePrivate) {
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* va = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
    auto* vb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 0));
    va[0] = 1;
    EXPECT_EQ(vb[0], 0);
    UnmapViewOfFile(va);
    UnmapViewOfFile(vb);
    CloseHandle(a);
    CloseHandle(b);
}

// The object lives while any handle or view, in any process, holds it.
TEST_F(SharedMemory, ObjectEndsWithItsLastHolderInAnyProcess) {
    std::string n = name("");
    HANDLE h = create(n, 64);
    ASSERT_NE(h, nullptr);
    auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    CloseHandle(h);
    EXPECT_TRUE(exists(n)) << "a view keeps the object";
    view[0] = 7;
    UnmapViewOfFile(view);
    EXPECT_FALSE(exists(n));

    h = create(n, 64);
    EXPECT_EQ(GetLastError(), 0u) << "a new object after the old one ended";
    view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(view[0], 0);
    view[0] = 9;
    kvtest::ChildProcess peer({KV_WIN32_PEER, "hold", n});
    ASSERT_EQ(peer.readLine(), "held");
    UnmapViewOfFile(view);
    CloseHandle(h);
    EXPECT_TRUE(exists(n)) << "the other process still holds it";
    HANDLE again = OpenFileMappingA(FILE_MAP_WRITE, FALSE, n.c_str());
    ASSERT_NE(again, nullptr);
    view = static_cast<char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(view[0], 9);
    UnmapViewOfFile(view);
    CloseHandle(again);
    EXPECT_EQ(peer.ask("release"), "released");
    EXPECT_FALSE(exists(n));
    EXPECT_EQ(peer.wait().exitCode, 0);
}
