// The example filter modules as a user meets them: registered with
// regsvr32, created by class, run in a graph; and a module with broken
// setup data refused with a reason.
#include "child_process.h"
#include "sdk_filters.h"
#include "test_env.h"

// The example classes are defined here; everything else comes from strmbase.
#include <initguid.h>

#include "sdkfilters_ids.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>

using namespace sdktest;

namespace {

// Runs regsvr32 silently (/s), adding /u to unregister and any extra NAME=value environment
// entries, and returns its exit code, which the tests expect to be 0 when registration succeeds.
int regsvr32(const char* module, bool unregister, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {KV_REGSVR32, "/s"};
    if (unregister) argv.push_back("/u");
    argv.push_back(module);
    return kvtest::runProgram(argv, env).exitCode;
}

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// the size and text checks then report.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SdkExamples, GainAndDumpModulesRunInAGraph) {
    // Both modules are registered first because the gain and dump filters are created below by
    // class id through COM.
    ASSERT_EQ(0, regsvr32(KV_GAIN_MODULE, false));
    ASSERT_EQ(0, regsvr32(KV_DUMP_MODULE, false));
    ASSERT_EQ(S_OK, CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
    {
        IGraphBuilder* graph = NULL;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IGraphBuilder, (void**)&graph));
        IBaseFilter *gain = NULL, *dump = NULL;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SdkExampleGain, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, (void**)&gain));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SdkExampleDump, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, (void**)&dump));
        // Three 16x16 RGB24 frames, each a sync point (keyEvery 1), in samples that are not marked
        // read-only.
        FrameSource* source = FrameSource::create({MEDIASUBTYPE_RGB24, 3, 1, false});
        const std::string path = kvtest::scratchDir() + "/dump.bin";
        IFileSinkFilter* sink = NULL;
        ASSERT_EQ(S_OK, dump->QueryInterface(IID_IFileSinkFilter, (void**)&sink));
        std::wstring wpath(path.begin(), path.end());
        ASSERT_EQ(S_OK, sink->SetFileName(wpath.c_str(), NULL));
        sink->Release();

        ASSERT_EQ(S_OK, graph->AddFilter(source, L"Source"));
        ASSERT_EQ(S_OK, graph->AddFilter(gain, L"Gain"));
        ASSERT_EQ(S_OK, graph->AddFilter(dump, L"Dump"));
        auto pin = [](IBaseFilter* f, LPCWSTR id) {
            IPin* p = NULL;
            f->FindPin(id, &p);
            return p;
        };
        IPin *a = pin(source, L"Output"), *b = pin(gain, L"In"), *c = pin(gain, L"Out"),
             *d = pin(dump, L"In");
        // ConnectDirect with no media type lets each pair of pins agree on one; source to gain,
        // then gain to dump.
        ASSERT_EQ(S_OK, graph->ConnectDirect(a, b, NULL));
        ASSERT_EQ(S_OK, graph->ConnectDirect(c, d, NULL));
        // FindPin returned each pin with a reference of its own, dropped once both connections are
        // made.
        for (IPin* p : {a, b, c, d})
            p->Release();

        IMediaControl* control = NULL;
        IMediaEvent* events = NULL;
        graph->QueryInterface(IID_IMediaControl, (void**)&control);
        graph->QueryInterface(IID_IMediaEvent, (void**)&events);
        // SUCCEEDED rather than S_OK, since Run may report S_FALSE while the graph is still
        // changing state.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        LONG code = 0;
        // Waits up to five seconds for the stream to end; code receives the completion event.
        EXPECT_EQ(S_OK, events->WaitForCompletion(5000, &code));
        EXPECT_EQ(EC_COMPLETE, code);
        control->Stop();

        // Frame n is all n; the gain halves it.
        const size_t frameBytes = 16 * 16 * 3;
        std::string bytes = readFile(path);
        ASSERT_EQ(3 * frameBytes, bytes.size());
        // Checks byte 7 of each frame: with frameBytes 768, frame 2's byte is at offset 1543 and
        // must be 2 * 50 / 100 = 1, while frames 0 and 1 both expect 0 after integer division.
        for (int n = 0; n < 3; n++)
            EXPECT_EQ(n * 50 / 100, (unsigned char)bytes[n * frameBytes + 7]) << n;
        events->Release();
        control->Release();
        graph->Release();
        source->Release();
        gain->Release();
        dump->Release();
    }
    // COM is closed only after every interface above has been released inside the block.
    CoUninitialize();
    EXPECT_EQ(0, regsvr32(KV_GAIN_MODULE, true));
    EXPECT_EQ(0, regsvr32(KV_DUMP_MODULE, true));
}

TEST(SdkExamples, BrokenSetupDataIsRefusedWithTheReasonAndRegistersNothing) {
    const std::string log = kvtest::scratchDir() + "/broken-debug.txt";
    // The debug output variable points the module's diagnostics at a file, and registering the
    // broken module must end with a nonzero exit code.
    EXPECT_NE(0, regsvr32(KV_BROKEN_MODULE, false, {"KELVANE_DEBUG_OUTPUT=" + log}));
    std::string text = readFile(log);
    EXPECT_NE(std::string::npos,
              text.find("template 0 ('Broken Setup'): setup data counts pins but lists none"))
        << text;
    HKEY key = NULL;
    // The key is the class id the broken module declares; failing to open it shows registration
    // wrote nothing for that class.
    EXPECT_NE(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\{5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E70FF}", 0,
                            KEY_READ, &key));
}

} // namespace
