// RenderFile with the platform's filters: a filter the application put into
// the graph first becomes part of the rendered chain.
#include "media_clips.h"
#include "media_test_util.h"

using namespace kvtest;

namespace {

// Widens each byte to a wchar_t, which is correct only for ASCII paths.
std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class RenderFile : public MediaTest {};

// Skipped when no clip can be made. A pass-through RGB24 transform is added before RenderFile, and
// the test checks that both of its pins got connected and that the clip's 25 frames went through
// it.
TEST_F(RenderFile, UsesTheFilterAlreadyInTheGraphBeforeRegisteredOnes) {
    std::string clip = kvclips::path(kvclips::Clip::Avi);
    if (clip.empty()) GTEST_SKIP() << "no ffmpeg tool to make the clip";
    IGraphBuilder* graph = newGraph();
    // A class id for this instance only; nothing is registered, since the filter is created
    // directly with new.
    const CLSID processClass = {
        0x11d3a4e2, 0x5b1c, 0x4d7e, {0x8a, 0x61, 0x0c, 0x2b, 0x3d, 0x4e, 0x5f, 0x61}};
    // Pass mode forwards each input sample unchanged instead of copying it into a new buffer. The
    // object starts with no reference, so the AddRef below gives the test the one it releases at
    // the end.
    auto* process = new TestTransform(NULL, processClass, MEDIASUBTYPE_RGB24, TestTransform::Pass);
    process->AddRef();
    ASSERT_EQ(S_OK, graph->AddFilter(process, L"Process"));

    HRESULT hr = graph->RenderFile(wide(clip).c_str(), NULL);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    IPin* in = pinNamed(process, L"Input");
    IPin* out = pinNamed(process, L"Output");
    IPin* peer = nullptr;
    EXPECT_EQ(S_OK, in->ConnectedTo(&peer));
    if (peer) peer->Release();
    peer = nullptr;
    EXPECT_EQ(S_OK, out->ConnectedTo(&peer));
    if (peer) peer->Release();
    in->Release();
    out->Release();

    IMediaControl* control = queryInterface<IMediaControl>(graph, IID_IMediaControl);
    IMediaEvent* events = queryInterface<IMediaEvent>(graph, IID_IMediaEvent);
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    // A longer wait than the test-filter graphs, because the platform's reader and decoder sit in
    // the chain.
    EXPECT_EQ(S_OK, events->WaitForCompletion(20000, &code));
    EXPECT_EQ(EC_COMPLETE, code);
    // Counts samples the transform's input pin accepted; the test expects the clip to yield 25.
    EXPECT_EQ(25, process->frames.load());
    control->Stop();
    control->Release();
    events->Release();
    graph->Release();
    process->Release();
}

// A null path gives E_POINTER and a missing file fails. A file of random bytes must also fail, but
// it is checked only when the clip helper could make one.
TEST_F(RenderFile, AFileThatCannotBeLoadedOrParsedFails) {
    IGraphBuilder* graph = newGraph();
    EXPECT_EQ(E_POINTER, graph->RenderFile(NULL, NULL));
    EXPECT_TRUE(FAILED(graph->RenderFile(L"/nonexistent/clip.avi", NULL)));
    std::string junk = kvclips::path(kvclips::Clip::RandomBytes);
    if (!junk.empty()) {
        HRESULT hr = graph->RenderFile(wide(junk).c_str(), NULL);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    }
    graph->Release();
}

} // namespace
