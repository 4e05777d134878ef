// Scoutlink against the real device enumerator: virtual capture devices in
// the registry, the platform's registered filters, the not-found texts, the
// buffer rules, and callers that did not initialise COM.
#include "child_process.h"
#include "filter_lookup.h"
#include "media/device_catalog.h"
#include "scoutlink.h"
#include "dshow.h"
#include "test_env.h"
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// In the shown tests, this CLSID is only what the virtual devices are registered with; it is never
// created.
const CLSID kAnyFilter = {
    0x8b0c1e30, 0x2a6f, 0x4c11, {0x9d, 0x3e, 0x5a, 0x6b, 0x7c, 0x8d, 0x9e, 0x05}};

class Scoutlink : public ::testing::Test {
protected:
    void SetUp() override {
        // COM is apartment-threaded on the test thread only. ScoutlinkWithoutCom relies on a fresh
        // thread not having it.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, kv::media::registerVirtualCaptureDevice(L"a", L"Alpha Cam", kAnyFilter,
                                                                L"pattern:bars"));
        ASSERT_EQ(S_OK,
                  kv::media::registerVirtualCaptureDevice(L"z", L"Zeta Cam", kAnyFilter, NULL));
    }
    void TearDown() override {
        kv::media::unregisterVirtualCaptureDevice(L"a");
        kv::media::unregisterVirtualCaptureDevice(L"z");
        // "long" is registered only by NeverWritesPastTheDocumentedBufferSize. Unregistering it in
        // every teardown also covers that test stopping midway.
        kv::media::unregisterVirtualCaptureDevice(L"long");
        CoUninitialize();
    }
};

// The buffer is pre-filled with 'x' so that text the call leaves unwritten shows up in the result.
// The call's status is stored only when a pointer is given.
std::string name(LONG (*get)(LONG, LPSTR), LONG index, LONG* status = nullptr) {
    char buffer[SCOUTLINK_NAME_BUFFER_SIZE];
    std::memset(buffer, 'x', sizeof(buffer));
    LONG s = get(index, buffer);
    if (status) *status = s;
    return buffer;
}

// Real cameras (none on the test machines) come first, then the registry's.
TEST_F(Scoutlink, CountsAndNamesTheCaptureDevicesFromOne) {
    // Indices count from 1, so the registry's two devices sit last at count - 1 and count. For
    // example, with no real cameras, count 2 gives Alpha Cam at 1 and Zeta Cam at 2.
    LONG count = GetCaptureDeviceCount();
    ASSERT_GE(count, 2);
    LONG status = -1;
    EXPECT_EQ("Alpha Cam", name(GetCaptureDeviceName, count - 1, &status));
    EXPECT_GE(status, 0);
    EXPECT_EQ("Zeta Cam", name(GetCaptureDeviceName, count));
    // Zero, negative and one-past-the-end indices all yield the not-found text.
    for (LONG index : {(LONG)0, (LONG)-1, count + 1})
        EXPECT_EQ("No Capture Device found", name(GetCaptureDeviceName, index)) << index;
}

TEST_F(Scoutlink, CountsAndNamesTheRegisteredFiltersInEnumerationOrder) {
    LONG count = GetFilterCount();
    ASSERT_GT(count, 0); // the platform's built-in filters at least
    std::vector<std::string> expected;
    // The expected names come from the same category enumeration, converted to narrow text with
    // the ANSI code page so they can be compared with what GetFilterName writes.
    for (const std::wstring& name : kvtest::friendlyNames(CLSID_LegacyAmFilterCategory)) {
        char text[SCOUTLINK_NAME_BUFFER_SIZE];
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, text, sizeof(text), NULL, NULL);
        expected.push_back(text);
    }
    ASSERT_EQ((size_t)count, expected.size());
    for (LONG i = 1; i <= count; i++)
        EXPECT_EQ(expected[i - 1], name(GetFilterName, i));
    // Past the end, the filter call writes the plural "No Capture Devices found", unlike the
    // device call's singular text; the Python test checks this same string.
    EXPECT_EQ("No Capture Devices found", name(GetFilterName, count + 1));
}

TEST_F(Scoutlink, NeverWritesPastTheDocumentedBufferSize) {
    // A 400-character name, far longer than the buffer, so the call must truncate.
    std::wstring longName(400, L'N');
    ASSERT_EQ(S_OK,
              kv::media::registerVirtualCaptureDevice(L"long", longName.c_str(), kAnyFilter, NULL));
    LONG count = GetCaptureDeviceCount();
    // Sixteen spare bytes filled with '#' beyond the documented size reveal any write past it.
    char buffer[SCOUTLINK_NAME_BUFFER_SIZE + 16];
    std::memset(buffer, '#', sizeof(buffer));
    LONG index = 0;
    // The long device is found by its first character rather than assumed to be at a fixed index.
    for (LONG i = 1; i <= count && !index; i++) {
        GetCaptureDeviceName(i, buffer);
        if (buffer[0] == 'N') index = i;
    }
    ASSERT_NE(0, index);
    // Truncation keeps SCOUTLINK_NAME_BUFFER_SIZE - 1 characters plus the terminator, filling the
    // documented size exactly.
    EXPECT_EQ(std::string(SCOUTLINK_NAME_BUFFER_SIZE - 1, 'N'), std::string(buffer));
    for (size_t i = SCOUTLINK_NAME_BUFFER_SIZE; i < sizeof(buffer); i++)
        EXPECT_EQ('#', buffer[i]);
}

TEST(ScoutlinkFillString, WritesOnlyWhenTheTextAndItsZeroFit) {
    char buffer[32];
    std::memset(buffer, '#', sizeof(buffer));
    // The text is 21 characters and needs 22 bytes with its zero. With 21, all 32 bytes stay '#';
    // with 22, exactly bytes 0 to 21 are written and buffer[22] stays '#'.
    FillString(buffer, 21);
    EXPECT_EQ(std::string(32, '#'), std::string(buffer, 32));
    FillString(buffer, 22);
    EXPECT_STREQ("Hello from the C DLL!", buffer);
    EXPECT_EQ('#', buffer[22]);
}

TEST(ScoutlinkWithoutCom, AThreadThatDidNotInitialiseComGetsNegativeStatus) {
    // This new thread never initialises COM, so each entry point must report CO_E_NOTINITIALIZED
    // or a negative status.
    std::thread caller([] {
        EXPECT_EQ(CO_E_NOTINITIALIZED, GetCaptureDeviceCount());
        EXPECT_EQ(CO_E_NOTINITIALIZED, GetFilterCount());
        LONG status = 0;
        // The name calls still write the not-found text, and they report the failure only through
        // the status.
        EXPECT_EQ("No Capture Device found", name(GetCaptureDeviceName, 1, &status));
        EXPECT_LT(status, 0);
        EXPECT_EQ("No Capture Devices found", name(GetFilterName, 1, &status));
        EXPECT_LT(status, 0);
    });
    caller.join();
}

TEST_F(Scoutlink, APythonProgramCallsItThroughCtypes) {
    std::vector<std::string> env;
#ifdef KV_PYTHON_PRELOAD
    // When KV_PYTHON_PRELOAD is defined, that library is preloaded into python3 and
    // AddressSanitizer leak detection is turned off for the run.
    env = {"LD_PRELOAD=" KV_PYTHON_PRELOAD, "ASAN_OPTIONS=detect_leaks=0"};
#endif
    kvtest::Finished run =
        kvtest::runProgram({"/usr/bin/python3", KV_SCOUTLINK_EXAMPLE, kvtest::buildLibDir()}, env);
    // On failure, both stdout and stderr are shown.
    ASSERT_EQ(0, run.exitCode) << run.out << run.err;
    // Output lines are matched as substrings, so their order and index prefixes are not checked.
    EXPECT_NE(std::string::npos, run.out.find(": Alpha Cam\n"));
    EXPECT_NE(std::string::npos, run.out.find(": Zeta Cam\n"));
    EXPECT_NE(std::string::npos, run.out.find("past the end: No Capture Devices found\n"));
    EXPECT_NE(std::string::npos, run.out.find("FillString: Hello from the C DLL!\n"));
}

} // namespace
