/*
 * Checks named and unnamed file mappings made through the Win32 calls against the POSIX objects
 * behind them: sharing, sizes, permissions, name handling, error codes and lifetime across
 * processes. The fixture hands out names built from the process id, the running test's name and a
 * suffix. It records each one so TearDown can unlink its object even when a test stops midway.
 * Helpers resolve a name to its POSIX path through KvSharedMemoryObjectName and open or stat that
 * path, so tests can check mode, owner and size directly. Tests that act as another user run only
 * as root, and the last test trades lines with a second process.
 */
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
    // Example: in process 4321, inside SecondCreateGetsTheExistingZeroFilledObject with an empty
    // suffix, the result is kv-test-4321-SecondCreateGetsTheExistingZeroFilledObject. The pid
    // keeps concurrent runs apart and the test name keeps tests apart. Every name handed out is
    // recorded, including ones that are never created.
    std::string name(const std::string& suffix) {
        std::string result = "kv-test-" + std::to_string(getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             suffix;
        names_.push_back(result);
        return result;
    }
    // Each recorded name goes to KvUnlinkSharedMemory after every test, passed or failed, so a
    // name left behind by an assertion that ended a test early does not carry into the next run.
    void TearDown() override {
        for (const auto& n : names_)
            KvUnlinkSharedMemory(n.c_str());
    }
    // INVALID_HANDLE_VALUE asks for memory backed by no file. The high size word is 0, so the size
    // is limited to a DWORD.
    static HANDLE create(const std::string& name, DWORD size, DWORD protect = PAGE_READWRITE) {
        return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, protect, 0, size, name.c_str());
    }
    // Probes by opening for read and closing at once, so the result says whether some other holder
    // still keeps the object.
    static bool exists(const std::string& name) {
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        if (h) CloseHandle(h);
        return h != nullptr;
    }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions need a void function. If the
    // path cannot be opened, fstat fails on the -1 descriptor, st stays zeroed and the caller's
    // checks on it fail.
    static struct stat objectStat(const std::string& name) {
        char posix[512];
        EXPECT_GT(KvSharedMemoryObjectName(name.c_str(), posix, sizeof posix), 0u);
        struct stat st {};
        int fd = ::open(posix, O_RDONLY);
        EXPECT_GE(fd, 0) << posix;
        fstat(fd, &st);
        close(fd);
        return st;
    }

    static std::string objectPath(const std::string& name) {
        char path[512];
        EXPECT_GT(KvSharedMemoryObjectName(name.c_str(), path, sizeof path), 0u);
        return path;
    }
    // Cuts at the last slash: <runtime>/kelvane-shm/<name> gives <runtime>/kelvane-shm, the folder
    // whose mode and owner the tests check.
    static std::string objectFolder(const std::string& name) {
        std::string path = objectPath(name);
        return path.substr(0, path.rfind('/'));
    }

private:
    std::vector<std::string> names_;
};

// Sets an environment variable for a scope.
class ScopedEnv {
public:
    // name_ keeps the caller's pointer rather than a copy, so the name must outlive the object.
    // The old value is copied because setenv may replace the string getenv returned. hadOld_ tells
    // an empty old value apart from none, so the destructor either restores the former value or
    // unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};
} // namespace

TEST_F(SharedMemory, SecondCreateGetsTheExistingZeroFilledObject) {
    std::string n = name("");
    // Preset to a nonzero code so the zero check below proves that a fresh create clears the last
    // error rather than leaving it untouched.
    SetLastError(ERROR_ACCESS_DENIED);
    HANDLE first = create(n, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    auto* a = static_cast<unsigned char*>(MapViewOfFile(first, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    // A new object reads as zeros over its whole size.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a[i], 0) << i;

    // A second create under the same name, asking for a larger size, opens the existing object. It
    // returns a new handle and reports ERROR_ALREADY_EXISTS instead of failing.
    HANDLE second = create(n, 5000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* b = static_cast<unsigned char*>(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    // Two views of one object sit at different addresses yet share memory: a byte written through
    // a reads back through b.
    EXPECT_NE(a, b);
    a[99] = 0x5A;
    EXPECT_EQ(b[99], 0x5A);
    // The creator's size stands: a view past it is refused.
    EXPECT_EQ(objectStat(n).st_size, 100);
    // 101 bytes is one past the 100 the creator asked for, and the refusal reports
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_WRITE, 0, 0, 101), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b + 10)); // any address inside a view
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST_F(SharedMemory, ObjectsAreOwnerOnlyInAPrivateFolder) {
    // The object is mode 0600 and its folder 0700, both owned by the effective user, so group and
    // others get no access bits on either.
    std::string n = name("");
    HANDLE h = create(n, 64);
    ASSERT_NE(h, nullptr);
    struct stat st = objectStat(n);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    struct stat folder {};
    ASSERT_EQ(stat(objectFolder(n).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, geteuid());
    CloseHandle(h);
}

// Names live in the user's private runtime folder, where nobody else can
// create anything: a name squatted in the shared /dev/shm by another user
// does not stand in the way. What a folder of ours holds other than a regular
// file of ours is refused with an error that says so, and so is a folder
// that is not private.
TEST_F(SharedMemory, OtherUsersCannotSquatOrPlantNames) {
    // Handing files to uid 65534 with fchown needs root; otherwise the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    char runtime[] = "/tmp/kv-runtime-XXXXXX";
    // A fresh folder from mkdtemp is set as XDG_RUNTIME_DIR for the test's scope, so object paths
    // resolve inside it and the checks below can plant files there.
    ASSERT_NE(mkdtemp(runtime), nullptr);
    ScopedEnv env("XDG_RUNTIME_DIR", runtime);
    std::string n = name("");
    const std::string object = objectPath(n);
    EXPECT_EQ(object, std::string(runtime) + "/kelvane-shm/" + n);

    // The squat sits in /dev/shm at a name built from the effective uid and the test name, and is
    // owned by another uid. Create still succeeds because the object path is in the runtime
    // folder.
    const std::string shared = "/dev/shm/kelvane-" + std::to_string(geteuid()) + "-" + n;
    int squat = ::open(shared.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(squat, 0);
    ASSERT_EQ(fchown(squat, 65534, 65534), 0);
    close(squat);
    HANDLE h = create(n, 64);
    EXPECT_NE(h, nullptr);
    if (h) CloseHandle(h);
    unlink(shared.c_str());

    // A symbolic link at the object path makes both create and open fail with
    // ERROR_INVALID_HANDLE.
    ASSERT_EQ(symlink("/etc/passwd", object.c_str()), 0);
    EXPECT_EQ(create(n, 64), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    unlink(object.c_str());

    const std::string folder = objectFolder(n);
    // With the folder handed to another uid, create fails with ERROR_ACCESS_DENIED. rmdir can
    // remove the folder because the object was unlinked above.
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(create(n, 64), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    rmdir(folder.c_str());
    rmdir(runtime);
}

TEST_F(SharedMemory, AnObjectOwnedByAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give an object to another user";
    std::string n = name("");
    char posix[512];
    ASSERT_GT(KvSharedMemoryObjectName(n.c_str(), posix, sizeof posix), 0u);
    // Planted with mode 0666 and then given to uid 65534, so the permission bits alone would allow
    // access and the refusals below come from the other owner.
    int fd = ::open(posix, O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 64), 0);
    ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    close(fd);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, n.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(create(n, 64), nullptr);
}

TEST_F(SharedMemory, UnusualNamesWorkAndImpossibleOnesFail) {
    // Names may hold backslashes, slashes, spaces, percent signs and bytes outside ASCII. Each
    // must create an object that a later open under the same name finds.
    for (std::string suffix : {std::string("Local\\with/slash"), std::string("sp ace%\xC3\xA9")}) {
        std::string n = name(suffix);
        HANDLE h = create(n, 16);
        ASSERT_NE(h, nullptr) << n;
        EXPECT_TRUE(exists(n));
        CloseHandle(h);
    }
    // A 300-character suffix is too long: create reports ERROR_FILENAME_EXCED_RANGE and open fails
    // as well.
    std::string tooLong = name(std::string(300, 'x'));
    EXPECT_EQ(create(tooLong, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, tooLong.c_str()), nullptr);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name("-absent").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A zero size with no file behind the mapping is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(create(name("-empty"), 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(SharedMemory, BadHandlesAndAddressesFailWithoutEffect) {
    // An arbitrary value that no create or open returned is rejected with ERROR_INVALID_HANDLE.
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(0x7777), FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int local = 0;
    // The address of a stack variable lies in no view, so unmapping it gives
    // ERROR_INVALID_ADDRESS; a null address fails as well.
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_FALSE(UnmapViewOfFile(nullptr));

    // A PAGE_READONLY object maps for reading only, and asking for FILE_MAP_WRITE gets
    // ERROR_ACCESS_DENIED.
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
    // Two mappings without names are separate objects: a write through one leaves the other at
    // zero.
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
    // The view is taken before the handle closes, so the view alone then keeps the object.
    // Unmapping it ends the object, and exists turns false.
    auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    CloseHandle(h);
    EXPECT_TRUE(exists(n)) << "a view keeps the object";
    view[0] = 7;
    UnmapViewOfFile(view);
    EXPECT_FALSE(exists(n));

    // The same name now makes a new object, which clears the last error and reads 0 instead of the
    // 7 written before.
    h = create(n, 64);
    EXPECT_EQ(GetLastError(), 0u) << "a new object after the old one ended";
    view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(view[0], 0);
    view[0] = 9;
    // In its hold mode the child opens the object by name and prints held. Waiting for that line
    // before closing our handle and view makes sure the child holds the object by then; otherwise
    // the object could end first.
    kvtest::ChildProcess peer({KV_WIN32_PEER, "hold", n});
    ASSERT_EQ(peer.readLine(), "held");
    UnmapViewOfFile(view);
    CloseHandle(h);
    EXPECT_TRUE(exists(n)) << "the other process still holds it";
    // Reopening by name reaches the memory the child still holds, so the 9 written earlier reads
    // back.
    HANDLE again = OpenFileMappingA(FILE_MAP_WRITE, FALSE, n.c_str());
    ASSERT_NE(again, nullptr);
    view = static_cast<char*>(MapViewOfFile(again, FILE_MAP_WRITE, 0, 0, 0));
    EXPECT_EQ(view[0], 9);
    UnmapViewOfFile(view);
    CloseHandle(again);
    // On release the child closes its handle and prints released. As the last holder, its close
    // ends the object.
    EXPECT_EQ(peer.ask("release"), "released");
    EXPECT_FALSE(exists(n));
    EXPECT_EQ(peer.wait().exitCode, 0);
}
