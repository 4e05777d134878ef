// Frames on their way from the streaming thread to Python. The streaming
// thread waits while the queue is full, so a slow consumer slows the graph
// instead of piling up frames; close() releases it for good.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace kelvane {

struct Frame {
    double seconds = 0; // the sample's start time
    int width = 0, height = 0;
    std::unique_ptr<std::uint8_t[]> bgr; // top-down, packed rows
};

class FrameQueue {
public:
    explicit FrameQueue(std::size_t capacity) : capacity_(capacity) {}

    // False once closed: the frame is dropped.
    bool push(Frame frame) {
        std::unique_lock<std::mutex> hold(lock_);
        space_.wait(hold, [this] { return closed_ || frames_.size() < capacity_; });
        if (closed_) return false;
        frames_.push_back(std::move(frame));
        arrived_.notify_one();
        return true;
    }

    std::optional<Frame> pop(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> hold(lock_);
        if (!arrived_.wait_for(hold, wait, [this] { return !frames_.empty() || failure_; }) ||
            frames_.empty())
            return std::nullopt;
        Frame frame = std::move(frames_.front());
        frames_.pop_front();
        space_.notify_one();
        return frame;
    }

    // A frame the streaming thread could not hand over ends the run.
    void fail(std::int32_t status) {
        std::lock_guard<std::mutex> hold(lock_);
        if (failure_ == 0) failure_ = status;
        arrived_.notify_all();
    }
    std::int32_t failure() {
        std::lock_guard<std::mutex> hold(lock_);
        return failure_;
    }

    void close() {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        frames_.clear();
        space_.notify_all();
    }

private:
    const std::size_t capacity_;
    std::mutex lock_;
    std::condition_variable arrived_, space_;
    std::deque<Frame> frames_;
    bool closed_ = false;
    std::int32_t failure_ = 0;
};

} // namespace kelvane
