// One persistent helper thread for fork-join work: the caller runs part 0 of
// a task while the helper runs part 1. The thread is made once, so frames
// never pay for thread creation.
//
// A frame forks and joins once per step, a fraction of a millisecond apart.
// Waking a sleeping thread costs tens of microseconds on each side, so both
// sides first poll for a short while (yielding the processor as they do) and
// only then sleep on the condition variable.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kvcanny::detail {

class HelperThread {
public:
    HelperThread();
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Runs task(0) here and task(1) on the helper; returns when both ended.
    template <class Task> void runBoth(Task& task) {
        run(&task, [](void* t, int part) { (*static_cast<Task*>(t))(part); });
    }

private:
    using Entry = void (*)(void*, int);
    void run(void* task, Entry entry);
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    void* task_ = nullptr;
    Entry entry_ = nullptr;
    // Changed under mutex_, read without it while polling.
    std::atomic<std::uint64_t> posted_{0};
    std::atomic<std::uint64_t> completed_{0};
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kvcanny::detail
