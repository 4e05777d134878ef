/*
 * Finds and drives V4L2 capture devices. Listing probes each /dev/video* node with the capability
 * query. open() negotiates YUYV or Motion JPEG near 640x480 and, for JPEG, sets up a
 * single-threaded decoder. start() maps and queues the kernel buffers and turns streaming on.
 * grab() waits with poll, dequeues one buffer, converts it into the caller's layout and requeues
 * it. stop() undoes start() and also runs from the destructor, so start, grab and stop can repeat
 * on one open device.
 */
#include "v4l2_capture.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kv::media {

namespace {

constexpr int kBufferCount = 4;
constexpr int kPreferredWidth = 640, kPreferredHeight = 480;

// Retries a request that a signal interrupted, so callers never see EINTR from it, only real
// failures.
int xioctl(int fd, unsigned long request, void* arg) {
    int status;
    do
        status = ioctl(fd, request, arg);
    while (status < 0 && errno == EINTR);
    return status;
}

bool canCapture(int fd, std::string* card) {
    v4l2_capability caps{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &caps) < 0) return false;
    // When the driver reports per-node capabilities, those describe this /dev node rather than the
    // whole device, and they are used instead.
    const uint32_t flags =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (card) *card = reinterpret_cast<const char*>(caps.card);
    return (flags & V4L2_CAP_VIDEO_CAPTURE) && (flags & V4L2_CAP_STREAMING);
}

} // namespace

std::vector<V4l2DeviceInfo> listV4l2CaptureDevices() {
    std::vector<V4l2DeviceInfo> devices;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ignored)) {
        const std::string name = entry.path().filename().string();
        // Keeps only names that begin with video; rfind at position 0 is a prefix test.
        if (name.rfind("video", 0) != 0) continue;
        const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        V4l2DeviceInfo info{entry.path().string(), {}};
        if (canCapture(fd, &info.card)) devices.push_back(info);
        ::close(fd);
    }
    // Shorter paths sort first, so /dev/video2 comes before /dev/video10, which a plain string
    // compare would reverse.
    std::sort(devices.begin(), devices.end(), [](const V4l2DeviceInfo& a, const V4l2DeviceInfo& b) {
        return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    return devices;
}

std::unique_ptr<V4l2Capture> V4l2Capture::open(const std::string& path, std::string* error) {
    std::unique_ptr<V4l2Capture> self(new V4l2Capture);
    self->fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (self->fd_ < 0) {
        *error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!canCapture(self->fd_, nullptr)) {
        *error = path + ": not a video capture device";
        return nullptr;
    }
    // YUYV is tried first. The driver may adjust the request, so a format counts only when the
    // reply keeps that fourcc, and the size the driver reports replaces 640x480.
    for (uint32_t fourcc : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = kPreferredWidth;
        format.fmt.pix.height = kPreferredHeight;
        format.fmt.pix.pixelformat = fourcc;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(self->fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == fourcc) {
            self->width_ = static_cast<int>(format.fmt.pix.width);
            self->height_ = static_cast<int>(format.fmt.pix.height);
            self->pixelFormat_ = fourcc;
            self->bytesPerLine_ = format.fmt.pix.bytesperline;
            break;
        }
    }
    if (!self->pixelFormat_ || self->width_ <= 0 || self->height_ <= 0) {
        *error = path + ": offers neither YUYV nor Motion JPEG";
        return nullptr;
    }
    // Motion JPEG frames must be decoded before conversion, so this sets up one decoding thread
    // and a reusable packet for each buffer's bytes.
    if (self->pixelFormat_ == V4L2_PIX_FMT_MJPEG) {
        AVCodecParameters* codec = avcodec_parameters_alloc();
        codec->codec_type = AVMEDIA_TYPE_VIDEO;
        codec->codec_id = AV_CODEC_ID_MJPEG;
        codec->width = self->width_;
        codec->height = self->height_;
        self->jpeg_ = VideoDecoder::open(*codec, 1, error);
        avcodec_parameters_free(&codec);
        self->packet_ = av_packet_alloc();
        if (!self->jpeg_ || !self->packet_) return nullptr;
    }
    self->picture_ = av_frame_alloc();
    return self;
}

V4l2Capture::~V4l2Capture() {
    stop();
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    if (fd_ >= 0) ::close(fd_);
}

bool V4l2Capture::start(std::string* error) {
    if (streaming_) return true;
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant fewer than the 4 buffers asked for; a count of zero means none are
    // usable.
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) {
        *error = std::string("cannot get capture buffers: ") + std::strerror(errno);
        return false;
    }
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        // A buffer that cannot be queried or mapped ends the loop. Streaming still starts with the
        // buffers already mapped, as long as there is at least one.
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0) break;
        void* start =
            mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED) break;
        buffers_.push_back({start, buffer.length});
        xioctl(fd_, VIDIOC_QBUF, &buffer);
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (buffers_.empty() || xioctl(fd_, VIDIOC_STREAMON, &type) < 0) {
        *error = std::string("cannot start streaming: ") + std::strerror(errno);
        stop();
        return false;
    }
    streaming_ = true;
    return true;
}

void V4l2Capture::stop() {
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
    for (const Buffer& buffer : buffers_)
        munmap(buffer.start, buffer.length);
    buffers_.clear();
    if (fd_ >= 0) {
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        // A request for zero buffers frees the driver's allocation, so the next start() can
        // request buffers afresh.
        xioctl(fd_, VIDIOC_REQBUFS, &release);
    }
}

V4l2Capture::Grab V4l2Capture::grab(const FrameLayout& layout, uint8_t* dst, int timeoutMs) {
    if (!streaming_) return Grab::Failed;
    pollfd waitFor{fd_, POLLIN, 0};
    const int ready = poll(&waitFor, 1, timeoutMs);
    if (ready == 0) return Grab::Timeout;
    // A signal during the wait is reported as a timeout, so the caller simply tries again.
    if (ready < 0) return errno == EINTR ? Grab::Timeout : Grab::Failed;
    // An error or hang-up on the descriptor (device unplugged) leaves errno
    // as it was: only the poll result says what happened.
    if (waitFor.revents & (POLLERR | POLLHUP | POLLNVAL)) return Grab::Failed;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (xioctl(fd_, VIDIOC_DQBUF, &buffer) < 0)
        return errno == EAGAIN ? Grab::Timeout : Grab::Failed;
    bool converted = false;
    if (buffer.index < buffers_.size()) {
        // bytesused is clamped to the mapped length, so the converter never reads past the
        // mapping.
        const size_t used = std::min<size_t>(buffer.bytesused, buffers_[buffer.index].length);
        converted =
            convert(static_cast<const uint8_t*>(buffers_[buffer.index].start), used, layout, dst);
    }
    // The buffer goes back to the driver whether or not conversion succeeded. A frame that could
    // not be converted is reported as Timeout rather than Failed, so streaming goes on.
    xioctl(fd_, VIDIOC_QBUF, &buffer);
    return converted ? Grab::Frame : Grab::Timeout;
}

bool V4l2Capture::convert(const uint8_t* data, size_t size, const FrameLayout& layout,
                          uint8_t* dst) {
    if (pixelFormat_ == V4L2_PIX_FMT_YUYV) {
        // A YUYV buffer must hold a full picture of bytesPerLine times height bytes. For example,
        // 640 pixels across at 2 bytes each gives 1280 * 480 bytes.
        if (size < static_cast<size_t>(bytesPerLine_) * height_) return false;
        av_frame_unref(picture_);
        picture_->format = AV_PIX_FMT_YUYV422;
        picture_->width = width_;
        picture_->height = height_;
        // The frame borrows the mapped memory without owning it. The pointer is cleared once
        // conversion is done, so the frame does not keep it past the requeue.
        picture_->data[0] = const_cast<uint8_t*>(data);
        picture_->linesize[0] = static_cast<int>(bytesPerLine_);
        const bool ok = converter_.convert(*picture_, layout, dst);
        picture_->data[0] = nullptr;
        return ok;
    }
    // Motion JPEG: one compressed picture per buffer.
    if (av_new_packet(packet_, static_cast<int>(size)) < 0) return false;
    std::memcpy(packet_->data, data, size);
    const bool sent = jpeg_->send(packet_);
    av_packet_unref(packet_);
    AVFrame* picture = sent ? jpeg_->receive() : nullptr;
    return picture && converter_.convert(*picture, layout, dst);
}

} // namespace kv::media
