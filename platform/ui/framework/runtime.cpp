#include "runtime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QThread>

#include "class_window.h"
#include "message_loop.h"
#include "thread_queue.h"
#include "video_window.h"
#include "window_registry.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace kvui {

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x4B1);
const QEvent::Type kQueueWake = static_cast<QEvent::Type>(QEvent::User + 0x4B2);

struct PostedMessage : QEvent {
    PostedMessage(HWND w, UINT m, WPARAM wp, LPARAM lp)
        : QEvent(kPostedMessage), window(w), message(m), wParam(wp), lParam(lp) {}
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Lives on the UI thread; every posted message goes through it, so messages
// are delivered in the order they were posted.
class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kQueueWake) {
            wakePending = false;
            drainUiQueue();
            return true;
        }
        if (e->type() != kPostedMessage) return QObject::event(e);
        auto* m = static_cast<PostedMessage*>(e);
        if (m->window == nullptr && m->message == WM_QUIT) {
            if (!m_loops.empty()) m_loops.back()->exit(static_cast<int>(m->wParam));
        } else if (isWindowHandle(m->window)) {
            sendMessage(m->window, m->message, m->wParam, m->lParam);
        }
        return true;
    }
    std::vector<QEventLoop*> m_loops;
    std::atomic<bool> wakePending{false};
};

// Set once the window system is set up; null again once it has ended.
std::atomic<Dispatcher*> dispatcher{nullptr};

// The UI thread's queue has work: one wake event at a time is enough.
void wakeUiLoop() {
    Dispatcher* d = dispatcher.load();
    if (d && !d->wakePending.exchange(true)) QCoreApplication::postEvent(d, new QEvent(kQueueWake));
}

// What GDI needs of the window system for window DCs.
std::atomic<QSize> screenSize{QSize(1024, 768)};

kvgdi::WindowPixels* pixelsOfWindow(HWND window) {
    std::lock_guard guard(queueLock());
    ClassWindow* w = classWindowLocked(window);
    return w ? w->pixels : nullptr;
}

SIZE currentScreenSize() {
    const QSize size = screenSize.load();
    return SIZE{size.width(), size.height()};
}
thread_local std::vector<CurrentMessage> messageStack;

BOOL bridgePost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return postMessage(window, message, wParam, lParam);
}

LRESULT bridgeSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return sendMessage(window, message, wParam, lParam);
}

BOOL bridgeIsWindow(HWND window) {
    return isWindowHandle(window);
}

void substituteDialogFonts() {
    // Dialog scripts name the fonts of another platform; these map them to
    // the sans-serif face fontconfig offers.
    for (const char* family : {"MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2",
                               "Microsoft Sans Serif", "Tahoma", "System"})
        QFont::insertSubstitutions(family, {"DejaVu Sans", "Sans Serif"});
}

std::mutex& setupLock() {
    static std::mutex lock;
    return lock;
}

// Binds the window system to the Qt application; on the application's
// thread, or on the first thread to ask when the program made the
// application itself.
void setUpWindowSystem() {
    auto* d = new Dispatcher;
    // The dispatcher serves the UI thread, whichever thread got here first.
    d->moveToThread(QCoreApplication::instance()->thread());
    // Published first: what follows asks for the application again.
    dispatcher = d;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenSize = screen->size();
    setUiWaker(wakeUiLoop);
    kvgdi::setWindowHooks({pixelsOfWindow, presentPixels, currentScreenSize});
    if (isUiThread()) {
        adoptUiThread();
        captionHeight();
    }
    substituteDialogFonts();
    KvSetWindowBridge(bridgePost, bridgeSend, bridgeIsWindow);
    installVideoWindowFactory();
}

// For a program that made no application of its own.
void makeApplication() {
    static int argc = 1;
    static char name[] = "kelvane";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    setUpWindowSystem();
}

} // namespace

void ensureApplication() {
    if (dispatcher.load()) return;
    std::lock_guard hold(setupLock());
    if (dispatcher.load() || windowSystemEnded()) return;
    if (QCoreApplication::instance())
        setUpWindowSystem();
    else if (isMainThread())
        makeApplication();
    else
        startWindowSystem(makeApplication);
}

void tearDownWindowSystem() {
    // Whoever still sends to the UI thread gets 0 instead of waiting.
    endQueue(uiQueue());
    delete dispatcher.exchange(nullptr);
}

bool isUiThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isClassWindow(window)) return sendToClassWindow(window, message, wParam, lParam);
    if (!isUiThread()) {
        // Another thread: run it on the UI thread and wait, as Win32 does,
        // handling what is sent to this thread meanwhile.
        if (!dispatcher.load() || !isWindowHandle(window)) return 0;
        return runOn(uiQueue(), [=] { return sendMessage(window, message, wParam, lParam); });
    }
    CWnd* target = objectFor(window);
    if (!target) return 0;
    messageStack.push_back({message, wParam, lParam});
    LRESULT result = target->WindowProc(message, wParam, lParam);
    messageStack.pop_back();
    return result;
}

BOOL postMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (isClassWindow(window)) return postToClassWindow(window, message, wParam, lParam);
    Dispatcher* d = dispatcher.load();
    if (!d || !isWindowHandle(window)) return FALSE;
    QCoreApplication::postEvent(d, new PostedMessage(window, message, wParam, lParam));
    return TRUE;
}

void postQuit(int exitCode) {
    Dispatcher* d = dispatcher.load();
    if (!d) return;
    QCoreApplication::postEvent(
        d, new PostedMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}

int runMainLoop() {
    ensureApplication();
    Dispatcher* d = dispatcher.load();
    if (!d) return -1;
    QEventLoop loop;
    d->m_loops.push_back(&loop);
    int code = loop.exec();
    d->m_loops.pop_back();
    clearUiQuit(); // the loop used the quit request up
    return code;
}

const CurrentMessage* currentMessage() {
    return messageStack.empty() ? nullptr : &messageStack.back();
}

QString withoutMnemonics(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

int copyText(const std::string& text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

} // namespace kvui
