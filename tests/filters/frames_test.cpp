// Pictures over time: the video renderer's current image across a
// reconnection, and a virtual camera's pacing after a stall.
#include "engine/frame_producer.h"
#include "filter_ids.h"
#include "graph_helpers.h"
#include "media_clips.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kvfilters {
namespace {

using kvclips::Clip;
using namespace std::chrono_literals;

class CurrentImage : public GraphTest {
protected:
    void SetUp() override {
        if (!kvclips::available()) GTEST_SKIP() << "ffmpeg tool not found";
        GraphTest::SetUp();
    }
    // File source -> decoder, its "Video" pin connected to the renderer.
    void feed(Clip clip, IBaseFilter* renderer, const std::wstring& as) {
        IBaseFilter* source = add(CLSID_LegacyAmFilterCategory, kv::filters::kFileSourceName,
                                  (L"source " + as).c_str());
        ASSERT_EQ(S_OK, load(source, kvclips::path(clip)));
        IBaseFilter* decoder = add(CLSID_LegacyAmFilterCategory, kv::filters::kDecoderName,
                                   (L"decoder " + as).c_str());
        ASSERT_EQ(S_OK, connect(source, L"Output", decoder, L"Input"));
        ASSERT_EQ(S_OK, connect(decoder, L"Video", renderer, L"Input"));
        decoderVideo_.reset(pin(decoder, L"Video"));
    }
    // Pauses and waits for the first picture; returns the packed DIB.
    std::vector<BYTE> pausedImage(IBasicVideo* video) {
        EXPECT_TRUE(SUCCEEDED(control_->Pause()));
        LONG size = 0;
        for (int i = 0; i < 500 && video->GetCurrentImage(&size, nullptr) != S_OK; ++i)
            std::this_thread::sleep_for(10ms);
        std::vector<BYTE> image(static_cast<size_t>(size));
        EXPECT_EQ(S_OK, video->GetCurrentImage(&size, reinterpret_cast<LONG*>(image.data())));
        EXPECT_TRUE(SUCCEEDED(control_->Stop()));
        return image;
    }
    Ptr<IPin> decoderVideo_;
};

// After a reconnection the old picture is gone; the next one has the new
// size in both its header and its data.
TEST_F(CurrentImage, FollowsAReconnectionToALargerSize) {
    IBaseFilter* renderer =
        add(CLSID_LegacyAmFilterCategory, kv::filters::kVideoRendererName, L"renderer");
    Ptr<IBasicVideo> video;
    ASSERT_EQ(S_OK, renderer->QueryInterface(IID_IBasicVideo, video.outVoid()));
    feed(Clip::TopRedBottomBlue, renderer, L"small");
    std::vector<BYTE> image = pausedImage(video.get());
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(sizeof(BITMAPINFOHEADER) + 188 * 48, image.size()); // 62 pixels: 186 bytes + 2

    Ptr<IPin> input(pin(renderer, L"Input"));
    ASSERT_EQ(S_OK, graph_->Disconnect(decoderVideo_.get()));
    ASSERT_EQ(S_OK, graph_->Disconnect(input.get()));
    feed(Clip::Avi, renderer, L"large");
    LONG size = 0;
    EXPECT_EQ(E_UNEXPECTED, video->GetCurrentImage(&size, nullptr));

    image = pausedImage(video.get());
    ASSERT_EQ(sizeof(BITMAPINFOHEADER) + 160 * 3 * 120, image.size());
    BITMAPINFOHEADER header{};
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(160, header.biWidth);
    EXPECT_EQ(120, header.biHeight);
    EXPECT_EQ(160u * 3 * 120, header.biSizeImage);
}

// A consumer that fell several frame times behind gets one picture at once
// and the next a frame time later, not a burst of the missed ones.
TEST(VirtualCamera, SkipsPicturesMissedInAStall) {
    std::string error;
    auto producer = kv::media::makeVirtualProducer("pattern", &error);
    ASSERT_TRUE(producer && producer->start(&error)) << error;
    const kv::media::FrameLayout layout{producer->width(), producer->height(), 3, true};
    std::vector<uint8_t> picture(static_cast<size_t>(layout.imageSize()));
    using Result = kv::media::FrameProducer::Result;
    ASSERT_EQ(Result::Frame, producer->next(layout, picture.data(), 1000));
    std::this_thread::sleep_for(200ms); // six frame times
    int atOnce = 0;
    for (int i = 0; i < 3; ++i)
        atOnce += producer->next(layout, picture.data(), 0) == Result::Frame;
    EXPECT_EQ(1, atOnce);
}

} // namespace
} // namespace kvfilters
