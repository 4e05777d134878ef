#include "helper_thread.h"

#include <chrono>

namespace kvcanny::detail {
namespace {

// Long enough to cover the gap between two steps of a frame and the usual
// imbalance between the bands (200 us measured worse at 1280x720 and above);
// short enough that an idle filter goes to sleep within a millisecond, far
// below the interval between camera frames.
constexpr std::chrono::microseconds kPollFor{1000};

// True once done() holds, false if it did not within kPollFor.
template <class Done> bool pollFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kPollFor;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

HelperThread::~HelperThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // A helper that is polling sees a new post and then finds stopping_.
        posted_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_one();
    thread_.join();
}

void HelperThread::run(void* task, Entry entry) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        task_ = task;
        entry_ = entry;
        ticket = posted_.fetch_add(1, std::memory_order_release) + 1;
    }
    wake_.notify_one();
    entry(task, 0);
    auto done = [&] { return completed_.load(std::memory_order_acquire) == ticket; };
    if (pollFor(done)) return;
    std::unique_lock lock(mutex_);
    finished_.wait(lock, done);
}

void HelperThread::loop() {
    std::uint64_t seen = 0;
    for (;;) {
        void* task;
        Entry entry;
        pollFor([&] { return posted_.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || posted_.load() != seen; });
            if (stopping_) return;
            seen = posted_.load();
            task = task_;
            entry = entry_;
        }
        entry(task, 1);
        {
            std::lock_guard lock(mutex_);
            completed_.store(seen, std::memory_order_release);
        }
        finished_.notify_one();
    }
}

} // namespace kvcanny::detail
