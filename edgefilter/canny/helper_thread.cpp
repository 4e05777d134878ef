#include "helper_thread.h"

namespace kvcanny::detail {

HelperThread::HelperThread() : thread_([this] { loop(); }) {}

HelperThread::~HelperThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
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
        ticket = ++posted_;
    }
    wake_.notify_one();
    entry(task, 0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return completed_ == ticket; });
}

void HelperThread::loop() {
    std::uint64_t seen = 0;
    for (;;) {
        void* task;
        Entry entry;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || posted_ != seen; });
            if (stopping_) return;
            seen = posted_;
            task = task_;
            entry = entry_;
        }
        entry(task, 1);
        {
            std::lock_guard lock(mutex_);
            completed_ = seen;
        }
        finished_.notify_one();
    }
}

} // namespace kvcanny::detail
