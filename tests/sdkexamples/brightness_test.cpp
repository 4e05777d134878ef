// The brightness filter as a host meets it: its page shown in the property
// frame and edited by typing, the setting saved with the filter into a
// compound file and loaded into a new instance, which then brightens the
// frames by that much.

// The dialog framework first: the base classes keep its ASSERT.
#include "afxwin.h"

#include "example_graph.h"
#include "sdk_filters.h"

#include <initguid.h>

#include "brightness_res.h"
#include "sdkfilters_ids.h"
#include "test_env.h"
#include "ui/olectl_frame.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

CWinApp theApp;

using namespace sdkexamples;

namespace {

std::wstring wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());
}

// The page's dialog: the window below the frame that holds the offset field.
HWND pageDialog(HWND window) {
    if (GetDlgItem(window, IDC_OFFSET)) return window;
    for (HWND child : kvui::test::childWindows(window))
        if (HWND found = pageDialog(child)) return found;
    return nullptr;
}

// Opens the filter's pages in the property frame, types `text` into the
// offset field, applies and closes with OK; returns what the field showed
// when the page opened.
std::string editThroughThePage(IBaseFilter* filter, const char* text) {
    Ref<ISpecifyPropertyPages> specify;
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_ISpecifyPropertyPages, specify.outVoid()));
    if (!specify.get()) return {};
    CAUUID pages = {};
    EXPECT_EQ(S_OK, specify->GetPages(&pages));
    std::string shown;
    kvui::test::onNextModal([&](HWND frame) {
        HWND page = pageDialog(frame);
        if (!page) {
            ADD_FAILURE() << "the frame shows no page with the offset field";
        } else {
            shown = kvui::test::controlText(page, IDC_OFFSET);
            EXPECT_TRUE(kvui::test::typeText(page, IDC_OFFSET, text));
            EXPECT_TRUE(kvui::test::fieldFitsText(page, IDC_OFFSET)) << text;
            EXPECT_TRUE(kvui::test::isControlEnabled(frame, ID_APPLY_NOW));
        }
        kvui::test::clickButton(frame, IDOK);
    });
    IUnknown* object = filter;
    EXPECT_EQ(S_OK, OleCreatePropertyFrame(NULL, 0, 0, L"Brightness", 1, &object, pages.cElems,
                                           pages.pElems, 0, 0, NULL));
    CoTaskMemFree(pages.pElems);
    return shown;
}

LONG offsetOf(IBaseFilter* filter) {
    Ref<ISdkExampleBrightness> brightness;
    LONG offset = -1000;
    if (SUCCEEDED(filter->QueryInterface(IID_ISdkExampleBrightness, brightness.outVoid())))
        brightness->GetOffset(&offset);
    return offset;
}

// A new compound file with the stream "Brightness", as a host keeps a
// filter's state; committed when it goes.
struct NewStateFile {
    explicit NewStateFile(const std::wstring& file) {
        EXPECT_EQ(S_OK, StgCreateDocfile(file.c_str(),
                                         STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                         storage.out()));
        if (storage.get()) {
            EXPECT_EQ(S_OK, storage->CreateStream(L"Brightness",
                                                  STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE,
                                                  0, 0, stream.out()));
        }
    }
    ~NewStateFile() {
        if (storage.get()) {
            EXPECT_EQ(S_OK, storage->Commit(STGC_DEFAULT));
        }
    }
    Ref<IStorage> storage;
    Ref<IStream> stream;
};

void save(IBaseFilter* filter, const std::wstring& file) {
    NewStateFile state(file);
    ASSERT_TRUE(state.stream.get());
    Ref<IPersistStream> persist;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IPersistStream, persist.outVoid()));
    EXPECT_EQ(S_OK, persist->IsDirty());
    EXPECT_EQ(S_OK, persist->Save(state.stream.get(), TRUE));
    EXPECT_EQ(S_FALSE, persist->IsDirty());
}

HRESULT load(IBaseFilter* filter, const std::wstring& file) {
    Ref<IStorage> storage;
    Ref<IStream> stream;
    Ref<IPersistStream> persist;
    HRESULT hr = StgOpenStorage(file.c_str(), NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, NULL, 0,
                                storage.out());
    if (SUCCEEDED(hr))
        hr = storage->OpenStream(L"Brightness", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                 stream.out());
    if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IPersistStream, persist.outVoid());
    return SUCCEEDED(hr) ? persist->Load(stream.get()) : hr;
}

TEST(SdkExampleBrightness, PageSettingIsSavedLoadedAndBrightensTheFrames) {
    ASSERT_EQ(0, regsvr32(KV_REGSVR32, KV_BRIGHTNESS_MODULE));
    Graph graph; // COM for the whole test
    ASSERT_TRUE(graph.ok());
    const std::wstring file = wide(kvtest::scratchDir() + "/brightness.stg");
    {
        Ref<IBaseFilter> filter;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SdkExampleBrightness, NULL, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, filter.outVoid()));
        EXPECT_EQ("0", editThroughThePage(filter.get(), "40"));
        ASSERT_EQ(40, offsetOf(filter.get()));
        // What is not a number in range is refused; the filter keeps 40.
        for (const char* bad : {"300", "-256", "bright"}) {
            EXPECT_EQ("40", editThroughThePage(filter.get(), bad));
            EXPECT_EQ(40, offsetOf(filter.get())) << bad;
        }
        save(filter.get(), file);
    }

    IBaseFilter* loaded = graph.add(CLSID_SdkExampleBrightness, L"Brightness");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(S_OK, load(loaded, file));
    EXPECT_EQ(40, offsetOf(loaded));

    constexpr int kFrames = 3;
    IBaseFilter* source =
        graph.add(sdktest::FrameSource::create({MEDIASUBTYPE_RGB24, kFrames, 1, false}), L"Source");
    sdktest::RecordingRenderer* renderer = sdktest::RecordingRenderer::create();
    graph.add(renderer, L"Renderer");
    ASSERT_EQ(S_OK, graph.connect(source, loaded));
    ASSERT_EQ(S_OK, graph.connect(loaded, renderer));
    EXPECT_EQ(EC_COMPLETE, graph.runToEnd());
    std::vector<int> seen, expected;
    for (const auto& sample : renderer->rendered())
        seen.push_back(sample.firstByte);
    for (int n = 0; n < kFrames; n++)
        expected.push_back(n + 40);
    EXPECT_EQ(expected, seen);
}

// A saved state with an offset out of range is refused and changes nothing.
TEST(SdkExampleBrightness, StateOutOfRangeIsRefused) {
    ASSERT_EQ(0, regsvr32(KV_REGSVR32, KV_BRIGHTNESS_MODULE));
    Graph graph;
    IBaseFilter* filter = graph.add(CLSID_SdkExampleBrightness, L"Brightness");
    ASSERT_TRUE(filter);
    const std::wstring file = wide(kvtest::scratchDir() + "/bad.stg");
    {
        Ref<ISdkExampleBrightness> brightness;
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_ISdkExampleBrightness, brightness.outVoid()));
        ASSERT_EQ(S_OK, brightness->SetOffset(-17));
        NewStateFile state(file);
        ASSERT_TRUE(state.stream.get());
        // The software version, then an offset no filter writes.
        ASSERT_EQ(S_OK, WriteInt(state.stream.get(), 0));
        ASSERT_EQ(S_OK, WriteInt(state.stream.get(), 999));
    }
    EXPECT_EQ(VFW_E_INVALID_FILE_FORMAT, load(filter, file));
    EXPECT_EQ(-17, offsetOf(filter));
}

} // namespace
