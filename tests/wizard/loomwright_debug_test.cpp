// The application wizard's assertion and trace support.
#include "Debug.h"
#include "afxwin.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <string>

namespace {

// Gathers every piece of text the debug sink receives; SetUp clears it so each test sees only its
// own output.
std::string g_output;
// Appends each chunk as given and ignores the context pointer, which SetUp registers as nullptr.
void collect(const char* text, void*) {
    g_output += text;
}

class LoomwrightDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_output.clear();
        KvSetDebugSink(collect, nullptr);
    }
    void TearDown() override {
        // Unregistering the sink and the box hook keeps later tests from writing into g_output or
        // calling a lambda whose captured locals no longer exist.
        KvSetDebugSink(nullptr, nullptr);
        kvui::test::setMessageBoxHook({});
    }
};

TEST_F(LoomwrightDebugTest, AssertionAsksTheUserInAStopBox) {
    kvui::test::MessageBoxRequest seen;
    // The hook captures this by reference, so setting it to IDRETRY below changes the reply the
    // next report gets without installing a new hook.
    int answer = IDIGNORE;
    kvui::test::setMessageBoxHook([&](const kvui::test::MessageBoxRequest& r) {
        seen = r;
        return answer;
    });
    EXPECT_FALSE(ReportAssertion("LoomwrightAw.cpp", 42));
    EXPECT_EQ(g_output, "Assertion Failed: File LoomwrightAw.cpp, Line 42\n");
    EXPECT_EQ(seen.caption, "Assertion Failed!");
    EXPECT_EQ(seen.text, "File LoomwrightAw.cpp, Line 42");
    // The masks split the box type into its button set and its icon, so each is checked apart from
    // the modal and foreground flags.
    EXPECT_EQ(seen.type & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    EXPECT_EQ(seen.type & MB_ICONMASK, UINT(MB_ICONSTOP));
    EXPECT_TRUE(seen.type & MB_TASKMODAL);
    EXPECT_TRUE(seen.type & MB_SETFOREGROUND);

    answer = IDRETRY;
    EXPECT_TRUE(ReportAssertion("x.cpp", 1)) << "Retry asks the caller to break";
}

TEST_F(LoomwrightDebugTest, AbortEndsTheProcess) {
    kvui::test::setMessageBoxHook([](const kvui::test::MessageBoxRequest&) { return IDABORT; });
    // The call runs in a child process because an IDABORT reply is expected to end that process
    // with exit code 3.
    EXPECT_EXIT(ReportAssertion("x.cpp", 1), ::testing::ExitedWithCode(3), "");
}

TEST_F(LoomwrightDebugTest, AssertionWhileAReportIsOnScreenBreaksAtOnce) {
    int boxes = 0;
    kvui::test::setMessageBoxHook([&](const kvui::test::MessageBoxRequest&) {
        ++boxes;
        // This report happens while the outer box is still open, which is the nested case under
        // test.
        ReportAssertion("inner.cpp", 2); // breaks into the debugger: no second box
        return IDIGNORE;
    });
    EXPECT_EXIT(ReportAssertion("outer.cpp", 1), ::testing::KilledBySignal(SIGTRAP), "");

    // With the break ignored, as under a debugger that continues, the inner
    // report shows no box, and once none is on screen the next one asks again.
    auto previous = std::signal(SIGTRAP, SIG_IGN);
    // With SIGTRAP ignored, the outer report gets IDIGNORE and returns false, and boxes stays at 1
    // because the inner report showed no box.
    EXPECT_FALSE(ReportAssertion("outer.cpp", 1));
    EXPECT_EQ(boxes, 1);
    // The outer box has closed by now, so this report calls the hook again and boxes reaches 2.
    ReportAssertion("later.cpp", 3);
    std::signal(SIGTRAP, previous);
    EXPECT_EQ(boxes, 2);
}

TEST_F(LoomwrightDebugTest, TraceWritesFormattedTextAndReportsOverlongText) {
    int boxes = 0;
    kvui::test::setMessageBoxHook([&](const kvui::test::MessageBoxRequest&) {
        ++boxes;
        return IDIGNORE;
    });
    TraceOutput("%s.AWX %d\n", "Loomwright", 7);
    EXPECT_EQ(g_output, "Loomwright.AWX 7\n");
    EXPECT_EQ(boxes, 0);

    g_output.clear();
    // 600 characters are more than the trace takes: one assertion box is expected, and the output
    // holds a run of 511 x's but none of 512, so the text is cut to 511 characters.
    TraceOutput("%s", std::string(600, 'x').c_str());
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(g_output.find("Assertion Failed: File "), std::string::npos);
    EXPECT_NE(g_output.find(std::string(511, 'x')), std::string::npos);
    EXPECT_EQ(g_output.find(std::string(512, 'x')), std::string::npos);
}

} // namespace
