// Ends a frame step: when the stepping renderer reports EC_STEP_COMPLETE the
// graph pauses, then the application hears of it. The report comes on the
// renderer's streaming thread, and a state change waits for that thread (a
// stop releases it and waits for Receive to return): pausing from inside the
// report would deadlock. So the pause runs on this driver's own thread, and
// only for the latest step, not one cancelled or replaced meanwhile.
#pragma once
#include "objbase.h"
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace kv::media {

class StepDriver {
public:
    // finish(ticket, p1, p2) runs on the driver's thread for each completed step.
    using Finish = std::function<void(uint64_t ticket, LONG_PTR p1, LONG_PTR p2)>;
    explicit StepDriver(Finish finish);
    ~StepDriver();

    // A step starts; its completion is awaited.
    void arm();
    // No step is awaited any more; a completion already on its way is stale.
    void cancel();
    // From the report: true when the driver takes it over (a step was awaited).
    bool completed(LONG_PTR p1, LONG_PTR p2);
    // True while ticket names the latest step, completed and not cancelled since.
    bool isLatest(uint64_t ticket);
    // Joins the thread; later reports are not taken over.
    void shutdown();

private:
    void loop();

    Finish finish_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    uint64_t ticket_ = 0;
    bool awaited_ = false; // the latest step has not completed yet
    bool due_ = false;     // a completion waits for the thread
    bool quit_ = false;
    LONG_PTR p1_ = 0, p2_ = 0;
};

} // namespace kv::media
