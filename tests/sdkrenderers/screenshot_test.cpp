// Pictures of the example renderers for the docs: each plays a moving test
// pattern in a real window, which is then grabbed from the X display. Run by
// hand under Xvfb (see docs/sdk.md); without KV_SDK_SCREENSHOT_DIR they skip.
#include "child_process.h"
#include "graph_fixture.h"
#include "rgb32_source.h"

#include <initguid.h>

#include "sdkrenderers_ids.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

using namespace sdkrender;

namespace {

const GUID CLSID_PatternSource = {
    0x6c2a1f40, 0x3e5b, 0x4c77, {0x9a, 0x10, 0x2f, 0x44, 0x81, 0x5e, 0x0b, 0x35}};

const int Width = 320, Height = 240, Frames = 50;

// Red rises to the right, green downwards, and blue is a wave across the
// columns that moves with each frame: the scope has a curve to trace and
// the text renderer something to write over.
void paintPattern(BYTE* pixels, int frame) {
    for (int x = 0; x < Width; x++) {
        const BYTE blue = BYTE(127.5 + 127.5 * std::sin((x + 6 * frame) / 24.0));
        for (int y = 0; y < Height; y++) {
            BYTE* p = pixels + (y * Width + x) * 4;
            p[0] = blue;
            p[1] = BYTE(y * 255 / (Height - 1));
            p[2] = BYTE(x * 255 / (Width - 1));
            p[3] = 0;
        }
    }
}

class RendererScreenshots : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        dir_ = std::getenv("KV_SDK_SCREENSHOT_DIR") ? std::getenv("KV_SDK_SCREENSHOT_DIR") : "";
        if (dir_.empty()) GTEST_SKIP() << "KV_SDK_SCREENSHOT_DIR is not set";
        for (const char* module : {KV_TEXT_MODULE, KV_SCOPE_MODULE})
            ASSERT_EQ(0, kvtest::runProgram({KV_REGSVR32, "/s", module}).exitCode);
    }
    // Plays the pattern through the renderer, leaves its window showing the
    // last frame, and grabs that window into dir_/name.
    void playAndGrab(const CLSID& clsid, const wchar_t* caption, const char* name) {
        IBaseFilter* source =
            add(Rgb32Source::create(CLSID_PatternSource, Width, Height, Frames, paintPattern),
                L"Source");
        IBaseFilter* renderer = NULL;
        ASSERT_EQ(S_OK, CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         (void**)&renderer));
        add(renderer, L"Renderer");
        ASSERT_EQ(S_OK, connect(source, L"Output", renderer, L"In"));
        IVideoWindow* window = NULL;
        ASSERT_EQ(S_OK, renderer->QueryInterface(IID_IVideoWindow, (void**)&window));
        BSTR title = SysAllocString(caption);
        EXPECT_EQ(S_OK, window->put_Caption(title));
        SysFreeString(title);
        window->Release();
        std::vector<LONG> codes = runToCompletion(20000);
        ASSERT_NE(codes.end(), std::find(codes.begin(), codes.end(), EC_COMPLETE));
        Sleep(500); // the window system shows the last frame

        const std::string path = dir_ + "/" + name;
        std::string title8(caption, caption + std::wcslen(caption));
        const kvtest::Finished grab =
            kvtest::runProgram({"sh", "-c",
                                "import -window \"$(xdotool search --onlyvisible --name '" +
                                    title8 + "' | head -n 1)\" '" + path + "'"});
        ASSERT_EQ(0, grab.exitCode) << grab.err;
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
    std::string dir_;
};

TEST_F(RendererScreenshots, DISABLED_TextRenderer) {
    playAndGrab(CLSID_SdkExampleTextRenderer, L"Kelvane text renderer", "sdk-text-renderer.png");
}

TEST_F(RendererScreenshots, DISABLED_ScopeRenderer) {
    playAndGrab(CLSID_SdkExampleScopeRenderer, L"Kelvane scope renderer", "sdk-scope-renderer.png");
}

} // namespace
