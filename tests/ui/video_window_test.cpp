// The video window: frames from a streaming thread, placement as a child
// of a dialog, and no waiting on the UI thread.
#include "media/video_presenter.h"
#include "test_app.h"
#include "ui/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace kvui::test;

namespace {

// A bottom-up 24-bit frame: the upper half of the picture (memory rows at
// the end) in one colour, the lower half in another.
std::vector<BYTE> frame(int w, int h, COLORREF top, COLORREF bottom) {
    int stride = (w * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<size_t>(stride * h));
    for (int row = 0; row < h; ++row) {
        COLORREF c = row >= h / 2 ? top : bottom;
        for (int x = 0; x < w; ++x) {
            BYTE* p = &bits[static_cast<size_t>(row * stride + x * 3)];
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    }
    return bits;
}

kv::VideoFrameView view(const std::vector<BYTE>& bits, int w, int h) {
    return kv::VideoFrameView{bits.data(), w, h, (w * 3 + 3) & ~3, true, 3};
}

TEST(VideoWindow, ChildOfTheDialogShowsTheLatestFrame) {
    GetSystemMetrics(SM_CXSCREEN); // any framework call installs the factory
    std::unique_ptr<kv::VideoPresenter> presenter(kv::createVideoPresenter());
    ASSERT_NE(presenter, nullptr);
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_PANEL));
    CRect client;
    dialog.GetClientRect(&client);
    presenter->setNativeSize(64, 48);
    presenter->setPosition(client.left, client.top, client.right, client.bottom);
    presenter->setOwner(dialog.m_hWnd);
    presenter->setStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
    std::thread streamer([&] {
        auto first = frame(64, 48, red, red), last = frame(64, 48, blue, green);
        for (int i = 0; i < 50; ++i)
            presenter->presentFrame(view(first, 64, 48));
        presenter->presentFrame(view(last, 64, 48));
    });
    streamer.join();
    processEvents(50);

    std::vector<HWND> children = childWindows(dialog.m_hWnd);
    ASSERT_FALSE(children.empty());
    HWND video = children.back();
    RECT at = placement(video);
    EXPECT_EQ(CRect(at), client);
    EXPECT_TRUE(isVisible(video));
    // The picture's top (the last memory rows) is at the top of the window.
    EXPECT_EQ(pixelAt(video, client.Width() / 2, 2), blue);
    EXPECT_EQ(pixelAt(video, client.Width() / 2, client.Height() - 3), green);

    // Without an owner it becomes a top-level window again.
    presenter->setOwner(nullptr);
    processEvents();
    EXPECT_TRUE(childWindows(dialog.m_hWnd).empty() || childWindows(dialog.m_hWnd).back() != video);
    presenter.reset();
    processEvents(20);
    EXPECT_FALSE(IsWindow(video));
    dialog.DestroyWindow();
}

TEST(VideoWindow, FramesItCannotShowAreDropped) {
    GetSystemMetrics(SM_CXSCREEN);
    std::unique_ptr<kv::VideoPresenter> presenter(kv::createVideoPresenter());
    ASSERT_NE(presenter, nullptr);
    std::vector<BYTE> bits(64 * 5);
    // Five bytes a pixel is no layout we show; a row this wide fits no image.
    presenter->presentFrame(kv::VideoFrameView{bits.data(), 64, 1, 64 * 5, false, 5});
    presenter->presentFrame(kv::VideoFrameView{bits.data(), 100000000, 1, 0, false, 4});
    processEvents(20);
    EXPECT_FALSE(presenter->isVisible());
    auto good = frame(8, 8, RGB(1, 2, 3), RGB(1, 2, 3));
    presenter->presentFrame(view(good, 8, 8));
    processEvents(20);
    EXPECT_TRUE(presenter->isVisible());
    presenter.reset();
    processEvents(20);
}

// Every frame handed over is reported once: drawn, or replaced by a newer
// one before a paint reached it; the newest is drawn, and a repaint of a
// frame already drawn is no new draw.
TEST(VideoWindow, ReportsEachFrameDrawnOrReplaced) {
    struct Reports : kv::VideoDrawObserver {
        std::vector<std::uint64_t> drawn, skipped;
        double longestDraw = 0;
        void frameDrawn(std::uint64_t sequence, double seconds) override {
            drawn.push_back(sequence);
            longestDraw = std::max(longestDraw, seconds);
        }
        void frameSkipped(std::uint64_t sequence) override { skipped.push_back(sequence); }
    } reports;
    GetSystemMetrics(SM_CXSCREEN);
    std::unique_ptr<kv::VideoPresenter> presenter(kv::createVideoPresenter());
    ASSERT_NE(presenter, nullptr);
    presenter->setCaption(L"Draw Reports");
    presenter->setDrawObserver(&reports);
    auto bits = frame(64, 48, RGB(9, 9, 9), RGB(7, 7, 7));
    kv::VideoFrameView v = view(bits, 64, 48);
    for (v.sequence = 1; v.sequence <= 20; ++v.sequence)
        presenter->presentFrame(v);
    processEvents(50);
    ASSERT_FALSE(reports.drawn.empty());
    EXPECT_EQ(reports.drawn.back(), 20u);
    EXPECT_EQ(reports.drawn.size() + reports.skipped.size(), 20u);
    EXPECT_LT(reports.longestDraw, 1.0);
    const std::size_t drawn = reports.drawn.size();
    HWND video = findWindow("Draw Reports");
    ASSERT_NE(video, nullptr);
    InvalidateRect(video, nullptr, TRUE);
    processEvents(20);
    EXPECT_EQ(reports.drawn.size(), drawn);
    presenter->setDrawObserver(nullptr);
    v.sequence = 21;
    presenter->presentFrame(v);
    processEvents(20);
    EXPECT_EQ(reports.drawn.size() + reports.skipped.size(), 20u);
    presenter.reset();
    processEvents(20);
}

TEST(VideoWindow, StreamingNeverWaitsForTheUiThread) {
    GetSystemMetrics(SM_CXSCREEN);
    std::unique_ptr<kv::VideoPresenter> presenter(kv::createVideoPresenter());
    ASSERT_NE(presenter, nullptr);
    // The UI thread is busy the whole time (as in a Stop that waits for the
    // streaming thread): the streamer must finish on its own.
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread streamer([&] {
        auto bits = frame(320, 240, RGB(1, 2, 3), RGB(4, 5, 6));
        while (!stop) {
            presenter->presentFrame(view(bits, 320, 240));
            ++delivered;
        }
    });
    // Graph-control calls while frames arrive.
    presenter->setNativeSize(320, 240);
    presenter->setVisible(false);
    presenter->setPosition(10, 10, 320, 240);
    while (delivered < 500)
        std::this_thread::yield();
    stop = true;
    streamer.join(); // would hang if presentFrame waited for this thread
    LONG l, t, w, h;
    presenter->getPosition(&l, &t, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_FALSE(presenter->isVisible());
    presenter.reset(); // repaints still queued must find it gone
    processEvents(30);
}

TEST(VideoWindow, CallsFromAnotherThreadAreAppliedOnTheUiLoop) {
    GetSystemMetrics(SM_CXSCREEN);
    std::unique_ptr<kv::VideoPresenter> presenter;
    std::thread control([&] {
        presenter.reset(kv::createVideoPresenter());
        presenter->setCaption(L"ActiveMovie Window");
        presenter->setPosition(0, 0, 200, 100);
        presenter->setVisible(true);
    });
    control.join();
    processEvents(30);
    HWND video = findWindow("ActiveMovie Window");
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(isVisible(video));
    RECT r{};
    GetClientRect(video, &r);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 100);
    std::thread release([&] { presenter.reset(); });
    release.join();
    processEvents(30);
    EXPECT_FALSE(IsWindow(video));
}

} // namespace
