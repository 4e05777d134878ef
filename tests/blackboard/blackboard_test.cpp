/*
 * Tests the Slateshare blackboard library. A process holds one shared block with a use count,
 * opens it by name and closes it by pointer, and the library reports its steps as debug texts.
 * library() installs the debug sink and then loads the library by name. The fixture clears the
 * captured texts before each test; afterwards it brings the count back to 0 and unlinks every name
 * it handed out. Cross-process cases drive the peer program one command line at a time.
 */
#include "child_process.h"
#include "test_env.h"

#include <windows.h>

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <csignal>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
using OpenFn = void* (*)(const char*, int);
using CloseFn = int (*)(void*);

// Expected debug texts, compared byte for byte with what the sink receives or what the peer writes
// to its output file.
const char* const kInitText = "\n\n\n\\n\nslateshare init\n\n\n";
const char* const kCreating = "\ncreating file mapping\n";
const char* const kCloseError = "\nslateshare close error\n";
const char* const kClosed = "\n\n\nslateshare close";

// Every text the sink has received since the last clear; shared by the sink, library() and the
// tests.
std::vector<std::string> captured;
void collect(const char* text, void*) {
    captured.push_back(text);
}

// The library, bound by name as a caller without link-time binding does. It is
// loaded only after the debug sink is in place, so its load-time text is seen.
struct Library {
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    std::vector<std::string> loadTexts;
};

// A function-local static, so the library loads once per test process on first use. A failed
// dlopen or dlsym leaves null pointers, which SetUp then reports.
const Library& library() {
    static const Library loaded = [] {
        KvSetDebugSink(collect, nullptr);
        Library lib;
        void* handle = dlopen(KV_SLATESHARE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return lib;
        lib.open = reinterpret_cast<OpenFn>(dlsym(handle, "OpenBlackboard"));
        lib.close = reinterpret_cast<CloseFn>(dlsym(handle, "CloseBlackboard"));
        // A copy, because SetUp clears captured before each test, and after that this is the only
        // place the load text survives.
        lib.loadTexts = captured;
        return lib;
    }();
    return loaded;
}

class Blackboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(library().open, nullptr);
        ASSERT_NE(library().close, nullptr);
        // Cleared after library() may have run, so each test sees only the texts of its own calls.
        captured.clear();
    }
    // Leaves the process holding nothing with a use count of 0, whatever the
    // test did: hold a block, then close until the count is gone.
    void TearDown() override {
        // Opening raises the count and yields a view to close with, and closing until close
        // returns 0 or less works from any state. For example, a test that left 2: the open makes
        // 3, then the closes return 2, 1, 0.
        void* view = open(name("reset"), 4);
        while (close(view) > 0) {
        }
        for (const auto& n : names_)
            KvUnlinkSharedMemory(n.c_str());
    }
    // The name is unique per process and per test, so tests do not share blocks; each name is
    // recorded for TearDown to unlink.
    std::string name(const std::string& suffix) {
        std::string result = "kv-bb-" + std::to_string(getpid()) + "-" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             suffix;
        names_.push_back(result);
        return result;
    }
    static unsigned char* open(const std::string& name, int size) {
        return static_cast<unsigned char*>(library().open(name.c_str(), size));
    }
    static int close(void* base) { return library().close(base); }
    static bool allZero(const unsigned char* view, int length) {
        for (int i = 0; i < length; ++i)
            if (view[i]) return false;
        return true;
    }
    static bool blockExists(const std::string& name) {
        // Opened read-only and closed at once, so the probe itself does not keep the block alive.
        HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
        if (h) CloseHandle(h);
        return h != nullptr;
    }
    static struct stat blockStat(const std::string& name) {
        char posix[512];
        EXPECT_GT(KvSharedMemoryObjectName(name.c_str(), posix, sizeof posix), 0u);
        struct stat st {};
        int fd = ::open(posix, O_RDONLY);
        EXPECT_GE(fd, 0);
        fstat(fd, &st);
        ::close(fd);
        return st;
    }
    // The close text's handle, checked for its exact form.
    static std::string handleIn(const std::string& text, int count) {
        std::smatch match;
        std::regex form("unmap= " + std::to_string(count) + " / handle ([0-9a-f]+)");
        return std::regex_match(text, match, form) ? match[1].str() : "<no match: " + text + ">";
    }

private:
    std::vector<std::string> names_;
};

using Texts = std::vector<std::string>;
} // namespace

TEST_F(Blackboard, LoadingWritesTheInitText) {
    EXPECT_EQ(library().loadTexts, Texts{kInitText});
}

TEST_F(Blackboard, OneBlockPerProcessWithCountedOpensAndCloses) {
    unsigned char* first = open(name("A"), 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(captured, Texts{kCreating});
    // Twenty bytes are checked for a 16-byte request, because a block is the creator's size plus
    // four.
    EXPECT_TRUE(allZero(first, 20));

    // Another name: the block already held, in a view of its own.
    unsigned char* second = open(name("B"), 8);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(captured, Texts{kCreating}) << "no text on the held-block path";
    // A byte written through one view is read through the other, so both views map the same
    // memory.
    first[19] = 0x42;
    EXPECT_EQ(second[19], 0x42);
    EXPECT_FALSE(blockExists(name("B")));

    // close returns the count left: two opens give 1, then 0. The texts are two unmap texts naming
    // the same handle, followed by the final close text.
    EXPECT_EQ(close(second), 1);
    EXPECT_EQ(close(first), 0);
    ASSERT_EQ(captured.size(), 4u);
    std::string handle = handleIn(captured[1], 1);
    EXPECT_EQ(handleIn(captured[2], 0), handle);
    EXPECT_EQ(captured[3], kClosed);
}

TEST_F(Blackboard, CloseBeforeAnyOpenChangesNothing) {
    EXPECT_EQ(close(nullptr), 0);
    EXPECT_EQ(captured, Texts{kCloseError});
    // The count was not touched: one open and one close bring it back to 0.
    unsigned char* view = open(name("A"), 4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(close(view), 0);
}

TEST_F(Blackboard, FailedCreationKeepsTheRaisedCount) {
    std::string impossible(300, 'x');
    // A 300-character name cannot be created. The lines below show that this open still raised the
    // count, and that close without a held block returns 0 and the error text without lowering it.
    EXPECT_EQ(open(impossible, 16), nullptr);
    EXPECT_EQ(captured, Texts{kCreating});
    captured.clear();
    EXPECT_EQ(close(nullptr), 0);
    EXPECT_EQ(captured, Texts{kCloseError});

    unsigned char* view = open(name("A"), 16);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(close(view), 1) << "the failed open still counts";
    EXPECT_EQ(close(view), 0);
}

TEST_F(Blackboard, CloseWithAForeignPointerStillCountsDown) {
    unsigned char* first = open(name("A"), 16);
    unsigned char* second = open(name("A"), 16);
    ASSERT_NE(second, nullptr);
    int local = 0;
    // A pointer that is no view still lowers the count from 2 to 1, and both views stay mapped.
    EXPECT_EQ(close(&local), 1);
    first[0] = 7; // both views are still mapped
    EXPECT_EQ(second[0], 7);
    EXPECT_EQ(close(first), 0);
    EXPECT_EQ(second[0], 7) << "views outlive the held block";
}

TEST_F(Blackboard, CloseTextNamesTheLiveMappingHandle) {
    unsigned char* views[3];
    for (auto& view : views)
        ASSERT_NE(view = open(name("A"), 32), nullptr);
    views[0][5] = 0x99;
    captured.clear();
    EXPECT_EQ(close(views[2]), 2);
    ASSERT_EQ(captured.size(), 1u) << "exactly the close text";
    std::string hex = handleIn(captured[0], 2);
    ASSERT_EQ(hex.find('<'), std::string::npos) << hex;
    // The printed hexadecimal value is read back as a handle of this process. Mapping it and
    // finding the byte written through views[0] shows that it names the live mapping.
    HANDLE handle = reinterpret_cast<HANDLE>(std::stoull(hex, nullptr, 16));
    auto* view = static_cast<unsigned char*>(MapViewOfFile(handle, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr) << "the printed value is the mapping's handle";
    EXPECT_EQ(view[5], 0x99);
    UnmapViewOfFile(view);
}

// The library gives its handle back when the count drops below 1; with no
// other holder the block is gone and the next open creates a fresh one.
TEST_F(Blackboard, ReleasedBlockStartsAfresh) {
    unsigned char* view = open(name("A"), 8);
    ASSERT_NE(view, nullptr);
    view[0] = 1;
    EXPECT_EQ(close(view), 0);
    // At count 0 the handle is given back, and with no other holder no mapping by that name
    // remains.
    EXPECT_FALSE(blockExists(name("A")));
    captured.clear();
    view = open(name("A"), 8);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(captured, Texts{kCreating});
    EXPECT_TRUE(allZero(view, 12));
    EXPECT_EQ(close(view), 0);
}

// A holder killed before it could close leaves no live holder: the next
// opener gets a fresh zero-filled block, not the dead one's contents.
TEST_F(Blackboard, BlockOfAKilledHolderStartsAfresh) {
    std::string n = name("killed");
    {
        kvtest::ChildProcess peer({KV_BLACKBOARD_PEER});
        ASSERT_EQ(peer.ask("open " + n + " 8"), "view");
        ASSERT_EQ(peer.ask("poke 3 77"), "ok");
        // SIGKILL stops the peer before it can close.
        peer.kill(SIGKILL);
        peer.wait();
    }
    captured.clear();
    unsigned char* view = open(n, 8);
    ASSERT_NE(view, nullptr);
    // The creating text shows a new block was made rather than the dead one reopened, and allZero
    // confirms the poked byte is gone.
    EXPECT_EQ(captured, Texts{kCreating});
    EXPECT_TRUE(allZero(view, 12));
    EXPECT_EQ(close(view), 0);
}

TEST_F(Blackboard, StoresCrossProcessesAtOnceAndCountsFollowTheTable) {
    std::string n = name("shared");
    kvtest::ChildProcess peer({KV_BLACKBOARD_PEER});
    ASSERT_EQ(peer.ask("open " + n + " 64"), "view");
    EXPECT_EQ(peer.ask("zero 68"), "yes");

    unsigned char* view = open(n, 64);
    ASSERT_NE(view, nullptr);
    // The creating text appears even though the peer already made the block.
    EXPECT_EQ(captured, Texts{kCreating});
    EXPECT_EQ(peer.ask("poke 5 77"), "ok");
    EXPECT_EQ(view[5], 77);
    view[67] = 99;
    EXPECT_EQ(peer.ask("peek 67"), "99");

    // Opening a block that already exists leaves a count of 2, so this first close returns 1.
    EXPECT_EQ(close(view), 1) << "open of an existing block counts twice";
    unsigned char* again = open(name("other"), 4); // still the held block
    ASSERT_NE(again, nullptr);
    again[6] = 55;
    EXPECT_EQ(peer.ask("peek 6"), "55");
    EXPECT_EQ(close(again), 1);
    EXPECT_EQ(close(again), 0);
    // The peer keeps its own count: its one open and one close bring it to 0.
    EXPECT_EQ(peer.ask("close"), "0");
    EXPECT_EQ(peer.wait().exitCode, 0);
}

TEST_F(Blackboard, BlockIsCreatorSizePlusFourOwnerOnlyAndPerUser) {
    std::string n = name("sized");
    kvtest::ChildProcess peer({KV_BLACKBOARD_PEER});
    ASSERT_EQ(peer.ask("open " + n + " 16"), "view");
    struct stat st = blockStat(n);
    EXPECT_EQ(st.st_size, 20);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A larger request for an existing block gets the existing block.
    unsigned char* view = open(n, 4096);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(blockStat(n).st_size, 20);
    // A 21-byte view fails, so the 4096-byte request did not grow the 20-byte block.
    EXPECT_EQ(
        MapViewOfFile(OpenFileMappingA(FILE_MAP_WRITE, FALSE, n.c_str()), FILE_MAP_WRITE, 0, 0, 21),
        nullptr);
    EXPECT_EQ(close(view), 1);
    EXPECT_EQ(close(view), 0);
}

TEST_F(Blackboard, DeveloperSeesTheTextsOfAnotherProcess) {
    std::string path = kvtest::scratchDir() + "/blackboard-debug.txt";
    std::remove(path.c_str()); // the file is appended to
    kvtest::ChildProcess peer({KV_BLACKBOARD_PEER}, {"KELVANE_DEBUG_OUTPUT=" + path});
    ASSERT_EQ(peer.ask("open " + name("dev") + " 8"), "view");
    EXPECT_EQ(peer.ask("close"), "0");
    // The second close finds no held block, so it returns 0 and adds the close error text that
    // ends the file.
    EXPECT_EQ(peer.ask("close"), "0");
    EXPECT_EQ(peer.wait().exitCode, 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    std::string head = std::string(kInitText) + kCreating;
    std::string tail = std::string(kClosed) + kCloseError;
    // Guarantees a non-empty middle before the substrings are taken.
    ASSERT_GT(all.size(), head.size() + tail.size()) << all;
    EXPECT_EQ(all.substr(0, head.size()), head);
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
    std::string middle = all.substr(head.size(), all.size() - head.size() - tail.size());
    EXPECT_TRUE(std::regex_match(middle, std::regex("unmap= 0 / handle [0-9a-f]+"))) << middle;
}
