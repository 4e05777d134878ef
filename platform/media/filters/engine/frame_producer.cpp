/*
 * Implements the camera-like picture sources behind FrameProducer and the two factory functions
 * that pick one. The pattern and file producers share a Pacer, which releases one picture per
 * frame time counted from start(); the V4L2 producer leaves timing to the device's grab(). The
 * file producer drives a MediaDecoder through its own DecodeSink callback. It converts the first
 * picture of its chosen video track straight into the caller's buffer and rewinds at the end of
 * the file to loop. Each next() returns NotYet rather than wait past its time-out.
 */
#include "frame_producer.h"

#include "av_status.h"
#include "file_byte_source.h"
#include "frame_converter.h"
#include "media_decoder.h"
#include "test_pattern.h"
#include "v4l2_capture.h"

#include <chrono>
#include <thread>

namespace kv::media {

namespace {

using Clock = std::chrono::steady_clock;

// One picture per frame time from start(), like a camera's shutter.
class Pacer {
public:
    // frameTime is in 100-ns units, so dividing by 10 gives microseconds: 1/30 s is 333333 units,
    // a period of 33333 µs.
    explicit Pacer(int64_t frameTime) : period_(std::chrono::microseconds(frameTime / 10)) {}
    void restart() { next_ = Clock::now(); }
    // True when the next picture is due, after waiting at most timeoutMs.
    bool due(int timeoutMs) {
        const auto now = Clock::now();
        if (next_ > now) {
            const auto limit = now + std::chrono::milliseconds(timeoutMs);
            std::this_thread::sleep_until(std::min(next_, limit));
            // Woke at the time-out limit before the picture was due: the tick is not spent.
            if (Clock::now() < next_) return false;
        }
        // A consumer more than a period late skips the missed pictures
        // rather than bursting to catch up.
        next_ += period_;
        // With a 33 ms period, next_ at T and a call at T+100 ms, next_ first becomes T+33, which
        // is already past, so it jumps to T+133. One picture comes now and the next a full period
        // later.
        if (const auto late = Clock::now(); next_ < late) next_ = late + period_;
        return true;
    }

private:
    std::chrono::nanoseconds period_;
    // Counts from construction, so a due() before restart() can fire at once.
    Clock::time_point next_ = Clock::now();
};

// Always reports 320x240 at 30 fps, but draws into whatever layout next() is given; frame_ makes
// each picture differ from the last.
class PatternProducer final : public FrameProducer {
public:
    int width() const override { return 320; }
    int height() const override { return 240; }
    int64_t frameTime() const override { return kUnitsPerSecond / 30; }
    bool start(std::string*) override {
        pacer_.restart();
        return true;
    }
    void stop() override {}
    Result next(const FrameLayout& layout, uint8_t* dst, int timeoutMs) override {
        if (!pacer_.due(timeoutMs)) return Result::NotYet;
        drawTestPattern(layout, frame_++, dst);
        return Result::Frame;
    }

private:
    Pacer pacer_{kUnitsPerSecond / 30};
    int64_t frame_ = 0;
};

class FileLoopProducer final : public FrameProducer, private DecodeSink {
public:
    // The constructor is private, so this is the only way to make one; any null return leaves
    // nothing half-open behind, because the unique_ptr frees it.
    static std::unique_ptr<FileLoopProducer> open(const std::string& path, std::string* error) {
        std::unique_ptr<FileLoopProducer> self(new FileLoopProducer);
        self->file_ = FileByteSource::open(path, error);
        if (!self->file_) return nullptr;
        self->decoder_ = MediaDecoder::open(*self->file_, 1, error);
        if (!self->decoder_) return nullptr;
        for (Track& track : self->decoder_->tracks())
            if (track.video && self->track_ < 0)
                self->track_ = static_cast<int>(&track - self->decoder_->tracks().data());
        if (self->track_ < 0) {
            *error = path + ": no video stream";
            return nullptr;
        }
        const StreamInfo& stream =
            *self->decoder_->tracks()[static_cast<size_t>(self->track_)].stream;
        self->width_ = stream.codec->width;
        self->height_ = stream.codec->height;
        // Files without a frame time play at 25 fps.
        self->frameTime_ = stream.frameTime > 0 ? stream.frameTime : kUnitsPerSecond / 25;
        self->pacer_ = Pacer(self->frameTime_);
        return self;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    int64_t frameTime() const override { return frameTime_; }
    bool start(std::string*) override {
        pacer_.restart();
        return true;
    }
    void stop() override {}
    Result next(const FrameLayout& layout, uint8_t* dst, int timeoutMs) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // reading_ means an earlier call already used its pacer tick but ran out of time before
        // finding a picture, so this call goes on searching without waiting again.
        if (!reading_ && !pacer_.due(timeoutMs)) return Result::NotYet;
        reading_ = true;
        layout_ = layout;
        // onPicture, called from inside step(), writes through these, so they are set on every
        // call, including a resumed search.
        dst_ = dst;
        got_ = false;
        // Read until one picture of our stream came out, starting over at the
        // end; a file that yields nothing in a whole pass has failed. A long
        // search goes on at the next call instead of outliving the time-out.
        while (!got_) {
            const MediaDecoder::Step step = decoder_->step(*this);
            if (step == MediaDecoder::Step::End) {
                // A second end of file with no picture since the last success, or a failed rewind,
                // ends the source.
                if (rewound_ || !decoder_->rewind()) {
                    reading_ = false;
                    return Result::Failed;
                }
                rewound_ = true;
            }
            if (!got_ && Clock::now() >= deadline) return Result::NotYet;
        }
        reading_ = rewound_ = false;
        // converted_ is false when the converter could not handle the picture's format.
        return converted_ ? Result::Frame : Result::Failed;
    }

private:
    FileLoopProducer() = default;
    bool onPicture(int track, const AVFrame& picture, int64_t, int64_t) override {
        // Pictures of other tracks, and any after the first in this call, are skipped by returning
        // true so decoding carries on.
        if (track != track_ || got_) return true;
        got_ = true;
        converted_ = converter_.convert(picture, layout_, dst_);
        // Returning false makes step() return Stopped, which next() treats like More because got_
        // is now set.
        return false; // one picture per call
    }
    bool onAudio(int, const uint8_t*, size_t, int64_t, int64_t) override { return true; }

    std::unique_ptr<FileByteSource> file_;
    std::unique_ptr<MediaDecoder> decoder_;
    FrameConverter converter_;
    int track_ = -1;
    int width_ = 0, height_ = 0;
    int64_t frameTime_ = 0;
    Pacer pacer_{kUnitsPerSecond / 25};
    FrameLayout layout_;
    uint8_t* dst_ = nullptr;
    bool got_ = false, converted_ = false;
    bool reading_ = false; // a picture is due but not found yet
    bool rewound_ = false; // the search for it started over at the end
};

// Reports a fixed 30 fps whatever the device delivers; any Grab result other than Frame or Timeout
// maps to Failed.
class V4l2Producer final : public FrameProducer {
public:
    explicit V4l2Producer(std::unique_ptr<V4l2Capture> device) : device_(std::move(device)) {}
    int width() const override { return device_->width(); }
    int height() const override { return device_->height(); }
    int64_t frameTime() const override { return kUnitsPerSecond / 30; }
    bool start(std::string* error) override { return device_->start(error); }
    void stop() override { device_->stop(); }
    Result next(const FrameLayout& layout, uint8_t* dst, int timeoutMs) override {
        switch (device_->grab(layout, dst, timeoutMs)) {
        case V4l2Capture::Grab::Frame:
            return Result::Frame;
        case V4l2Capture::Grab::Timeout:
            return Result::NotYet;
        default:
            return Result::Failed;
        }
    }

private:
    std::unique_ptr<V4l2Capture> device_;
};

} // namespace

std::unique_ptr<FrameProducer> makeVirtualProducer(const std::string& source, std::string* error) {
    if (source == "pattern") return std::make_unique<PatternProducer>();
    // rfind at position 0 is a prefix test; substr(5) drops "file:" and keeps the path.
    if (source.rfind("file:", 0) == 0) return FileLoopProducer::open(source.substr(5), error);
    *error = "unknown virtual camera source \"" + source + "\"";
    return nullptr;
}

std::unique_ptr<FrameProducer> makeV4l2Producer(const std::string& devicePath, std::string* error) {
    auto device = V4l2Capture::open(devicePath, error);
    if (!device) return nullptr;
    return std::make_unique<V4l2Producer>(std::move(device));
}

} // namespace kv::media
