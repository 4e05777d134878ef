// The thread that finishes frame steps.
#include "graph/step_driver.h"

namespace kv::media {

StepDriver::StepDriver(Finish finish) : finish_(std::move(finish)) {}

StepDriver::~StepDriver() {
    shutdown();
}

void StepDriver::arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket_++;
    awaited_ = true;
}

void StepDriver::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    ticket_++;
    awaited_ = false;
}

bool StepDriver::completed(LONG_PTR p1, LONG_PTR p2) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!awaited_ || quit_) return false;
    awaited_ = false;
    due_ = true;
    p1_ = p1;
    p2_ = p2;
    // Started on first use: most graphs never step.
    if (!thread_.joinable()) thread_ = std::thread(&StepDriver::loop, this);
    wake_.notify_one();
    return true;
}

bool StepDriver::isLatest(uint64_t ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    return ticket == ticket_ && !awaited_;
}

void StepDriver::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

// finish_ runs without the driver's lock: it takes the graph's, which the
// graph holds while it arms or cancels.
void StepDriver::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return due_ || quit_; });
        if (quit_) return;
        due_ = false;
        const uint64_t ticket = ticket_;
        const LONG_PTR p1 = p1_, p2 = p2_;
        lock.unlock();
        finish_(ticket, p1, p2);
        lock.lock();
    }
}

} // namespace kv::media
