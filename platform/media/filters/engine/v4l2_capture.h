// Video capture from a V4L2 device: format negotiation (YUYV preferred,
// Motion JPEG otherwise), memory-mapped buffers, and conversion of each
// frame to the packed RGB layout. A device that disappears while streaming
// makes grab() report an error; nothing blocks for longer than its timeout.
#pragma once
#include "frame_converter.h"
#include "video_decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace kv::media {

struct V4l2DeviceInfo {
    std::string path; // /dev/videoN
    std::string card; // the driver's name for the device
};

// Every /dev/video* node that can capture video, in node order.
std::vector<V4l2DeviceInfo> listV4l2CaptureDevices();

class V4l2Capture {
public:
    static std::unique_ptr<V4l2Capture> open(const std::string& path, std::string* error);
    ~V4l2Capture();
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool start(std::string* error);
    void stop();
    enum class Grab { Frame, Timeout, Failed };
    // Waits for the next frame and writes it into dst in the given layout.
    Grab grab(const FrameLayout& layout, uint8_t* dst, int timeoutMs);

private:
    V4l2Capture() = default;
    struct Buffer {
        void* start;
        size_t length;
    };
    bool convert(const uint8_t* data, size_t size, const FrameLayout& layout, uint8_t* dst);

    int fd_ = -1;
    int width_ = 0, height_ = 0;
    uint32_t pixelFormat_ = 0;
    uint32_t bytesPerLine_ = 0;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    FrameConverter converter_;
    std::unique_ptr<VideoDecoder> jpeg_;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
};

} // namespace kv::media
