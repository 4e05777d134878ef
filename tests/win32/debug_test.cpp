/*
 * Checks two ways debug text leaves the process. One is an in-process sink set with
 * KvSetDebugSink, which is expected to receive each narrow and wide OutputDebugString text as
 * narrow text until the sink is cleared. The other is a file named by KELVANE_DEBUG_OUTPUT, which
 * separate peer processes append to, or standard error when the variable is "-".
 */
#include "child_process.h"
#include "test_env.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Sink callback: the context is the vector handed to KvSetDebugSink, so texts are appended in the
// order they arrive.
void collect(const char* text, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(DebugOutput, SinkReceivesEveryTextUntilRemoved) {
    std::vector<std::string> texts;
    KvSetDebugSink(collect, &texts);
    OutputDebugStringA("\nline one\n");
    OutputDebugStringW(L"wide");
    // A null text is expected to produce no call, so only two entries are collected.
    OutputDebugStringA(nullptr);
    KvSetDebugSink(nullptr, nullptr);
    OutputDebugStringA("not seen");
    EXPECT_EQ(texts, (std::vector<std::string>{"\nline one\n", "wide"}));
}

TEST(DebugOutput, DeveloperFileCollectsTextsOfSeveralProcesses) {
    std::string path = kvtest::scratchDir() + "/debug-output.txt";
    std::remove(path.c_str()); // the file is appended to
    for (const char* text : {"first\n", "second"}) {
        auto result =
            kvtest::runProgram({KV_WIN32_PEER, "debug", text}, {"KELVANE_DEBUG_OUTPUT=" + path});
        ASSERT_EQ(result.exitCode, 0);
        // Never shown to the user: nothing on the program's own streams.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
    // The two runs append without any separator, so the file holds exactly "first\nsecond".
    EXPECT_EQ(readFile(path), "first\nsecond");
    auto toStderr =
        kvtest::runProgram({KV_WIN32_PEER, "debug", "to stderr"}, {"KELVANE_DEBUG_OUTPUT=-"});
    EXPECT_EQ(toStderr.err, "to stderr");
}
