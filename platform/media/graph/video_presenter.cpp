// The renderer's way to a screen, installed by the UI layer.
#include "media/video_presenter.h"
#include <atomic>

namespace kv {
namespace {
std::atomic<VideoPresenterFactory> g_factory{nullptr};
}

void setVideoPresenterFactory(VideoPresenterFactory factory) {
    g_factory = factory;
}

VideoPresenterFactory videoPresenterFactory() {
    return g_factory;
}

VideoPresenter* createVideoPresenter() {
    VideoPresenterFactory factory = g_factory;
    return factory ? factory() : nullptr;
}

} // namespace kv
