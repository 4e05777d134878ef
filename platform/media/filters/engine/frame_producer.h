// Where a capture filter's pictures come from: a V4L2 device, a moving test
// pattern, or a media file played in a loop. Producers pace themselves like
// a camera (one picture per frame time) and never block longer than the
// time-out they are given, so a stopping filter is never held up.
#pragma once
#include "frame_layout.h"

#include <memory>
#include <string>

namespace kv::media {

class FrameProducer {
public:
    virtual ~FrameProducer() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int64_t frameTime() const = 0; // 100-ns units
    virtual bool start(std::string* error) = 0;
    virtual void stop() = 0;
    enum class Result { Frame, NotYet, Failed };
    // Writes the next picture into dst when it is due within timeoutMs;
    // Failed means the source is gone (device unplugged, file unreadable).
    virtual Result next(const FrameLayout& layout, uint8_t* dst, int timeoutMs) = 0;
};

// The "Source" value of a virtual device: "pattern", or "file:" and a path.
std::unique_ptr<FrameProducer> makeVirtualProducer(const std::string& source, std::string* error);
std::unique_ptr<FrameProducer> makeV4l2Producer(const std::string& devicePath, std::string* error);

} // namespace kv::media
