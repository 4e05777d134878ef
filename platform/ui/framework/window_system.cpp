// The window system's own thread, for programs that never made a Qt
// application and ask for windows from a thread other than their main one:
// a console tool, a test, the window thread of a filter module's renderer.
//
// Qt needs one thread for its application from first window to exit. Any
// thread a program starts may end before the process does (a renderer's
// window thread ends with its window), so none of them can be it. This
// thread is the library's, not the program's: it makes the application,
// runs its loop, and at exit destroys the application and goes idle, so
// that the process tears down its static state with no thread painting.
//
// Exit runs the exiting thread's thread_local destructors before any
// atexit handler or static destructor, whenever those were registered. A
// guard made on the main thread when this library is loaded stops the
// window system there, before anything it uses goes; an atexit handler
// covers a program that exits from another thread.
#include "runtime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include "thread_queue.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace kvui {

namespace {

struct WindowSystem {
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    QEventLoop* loop = nullptr; // under lock; the thread's loop while it runs
    bool ready = false;
    bool finished = false;
    bool ended = false; // stopped for good: exit has begun
};

WindowSystem& windowSystem() {
    static WindowSystem state;
    return state;
}

void runWindowSystem(void (*makeApplication)()) {
    WindowSystem& ws = windowSystem();
    makeApplication();
    {
        QEventLoop loop;
        bool run;
        {
            std::lock_guard hold(ws.lock);
            run = !ws.ended; // exit may have begun while the application was made
            ws.loop = &loop;
            ws.ready = true;
        }
        ws.changed.notify_all();
        if (run) loop.exec();
        std::lock_guard hold(ws.lock);
        ws.loop = nullptr;
    }
    tearDownWindowSystem();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete QCoreApplication::instance();
    {
        std::lock_guard hold(ws.lock);
        ws.finished = true;
    }
    ws.changed.notify_all();
    // Ending would hand Qt's data for this thread to a thread-exit path
    // that keeps it for good once the thread was the application's; the
    // thread waits for the process to end instead, touching nothing.
    for (;;)
        pause();
}

// The thread runs this library's code until exit: the library stays
// loaded even when the module that brought it in is unloaded.
void pinThisLibrary() {
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&pinThisLibrary), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void stopAtExit() {
    stopWindowSystem();
}

struct StopOnMainThreadExit {
    ~StopOnMainThreadExit() { stopWindowSystem(); }
};
thread_local StopOnMainThreadExit mainThreadGuard;

// Made on the thread that loads the library; only the main thread's
// guard means exit (another thread's ends with that thread).
[[maybe_unused]] const bool guardArmed = [] {
    if (isMainThread()) (void)&mainThreadGuard;
    return true;
}();

} // namespace

bool isMainThread() {
    return gettid() == getpid();
}

bool startWindowSystem(void (*makeApplication)()) {
    WindowSystem& ws = windowSystem();
    std::unique_lock hold(ws.lock);
    if (ws.ended) return false;
    if (!ws.thread.joinable()) {
        pinThisLibrary();
        ws.thread = std::thread(runWindowSystem, makeApplication);
        std::atexit(stopAtExit);
    }
    ws.changed.wait(hold, [&] { return ws.ready || ws.finished; });
    return ws.ready;
}

void stopWindowSystem() {
    WindowSystem& ws = windowSystem();
    std::unique_lock hold(ws.lock);
    if (ws.ended) return;
    ws.ended = true;
    if (!ws.thread.joinable()) return;
    if (ws.loop) QMetaObject::invokeMethod(ws.loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A window thread the program left running may hold the window system
    // up; exit goes on without it rather than hang.
    ws.changed.wait_for(hold, std::chrono::seconds(5), [&] { return ws.finished; });
    ws.thread.detach();
}

bool windowSystemEnded() {
    WindowSystem& ws = windowSystem();
    std::lock_guard hold(ws.lock);
    return ws.ended;
}

} // namespace kvui
