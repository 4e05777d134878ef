/*
 * Shows a stream of video frames in a Qt widget that the rest of the framework treats as a window
 * with its own HWND. The presenter can be called from the streaming thread and from others. It
 * keeps owner, style, geometry, caption and visibility in one shared state under one mutex, then
 * replays them on the UI thread through applyState. Each frame is converted to 32-bit RGB, scaled
 * to the kept size and swapped into a one-slot mailbox, and at most one repaint callback is queued
 * at a time. The widget's paint copies the newest frame and tells the draw observer whether that
 * frame was drawn or replaced unseen. The widget and its handle are created by the first
 * applyState.
 */
#include "video_window.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "media/video_presenter.h"
#include "runtime.h"
#include "window_registry.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace kvui {

namespace {

class VideoWidget;

// Everything the presenter and its widget share. `lock` guards the values
// above `widget`; `widget` is touched on the UI thread only.
struct VideoState {
    std::mutex lock;
    // The newest frame, converted to the format the window draws without a
    // conversion and to the window's size, so painting is a plain copy.
    QImage latest;
    // Sequence number of `latest`, passed to the observer when that frame is drawn or skipped.
    std::uint64_t latestSequence = 0;
    // False from the moment a frame is stored until a paint takes it; true at start, when there is
    // nothing yet to report.
    bool latestDrawn = true;
    QImage spare; // the frame before, reused when nothing still shows it
    kv::VideoDrawObserver* observer = nullptr;
    // True while a repaint callback waits in the UI queue, so a burst of frames queues only one
    // callback.
    bool repaintQueued = false;
    HWND owner = nullptr;
    LONG style = 0;
    LONG left = 0, top = 0, width = 0, height = 0;
    // Once setPosition has run, setNativeSize no longer changes width and height.
    bool positionSet = false;
    int visible = -1; // -1: not set; shown with the first frame, as AutoShow does
    QString caption;

    // A QPointer, so it reads null once Qt has deleted the widget.
    QPointer<VideoWidget> widget;
    // The handle registerWindow gave the widget; the destructor unregisters it with
    // unregisterTree.
    HWND handle = nullptr;
};

class VideoWidget : public QWidget {
public:
    explicit VideoWidget(std::shared_ptr<VideoState> state) : m_state(std::move(state)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // Takes the frame and marks it drawn under the lock, paints outside it so the streaming thread
    // never waits on drawing, then times the paint for the observer.
    void paintEvent(QPaintEvent*) override {
        QImage frame;
        std::uint64_t sequence;
        bool drawn;
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            frame = m_state->latest; // shares the pixels; the mailbox swaps, never writes
            sequence = m_state->latestSequence;
            drawn = m_state->latestDrawn;
            // Marked before painting, so a frame presented while this paint runs does not report
            // the frame being painted as skipped.
            m_state->latestDrawn = true;
        }
        const auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(this);
            if (frame.isNull())
                painter.fillRect(rect(), Qt::black);
            else if (frame.size() == size())
                painter.drawImage(QPoint(0, 0), frame);
            else // the window changed size after the frame was made
                painter.drawImage(rect(), frame);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Only the first paint of a frame reports it; later repaints of the same image, such as
        // after an expose, find `drawn` true and return.
        if (frame.isNull() || drawn) return; // a repaint, not a new frame
        std::lock_guard<std::mutex> hold(m_state->lock);
        // Read under the lock, so once setDrawObserver(nullptr) returns, the old observer gets no
        // further calls.
        if (m_state->observer) m_state->observer->frameDrawn(sequence, took.count());
    }

private:
    std::shared_ptr<VideoState> m_state;
};

// One row of B,G,R or B,G,R,X bytes as 0xffRRGGBB words.
void toRgb32(const BYTE* in, int width, int bytesPerPixel, quint32* out) {
    // Example: bytes B=0x10, G=0x20, R=0x30 give 0xff302010; with 4 bytes per pixel the fourth
    // byte is ignored and alpha is always 0xff.
    for (int x = 0; x < width; ++x, in += bytesPerPixel)
        out[x] = 0xff000000u | quint32{in[2]} << 16 | quint32{in[1]} << 8 | in[0];
}

// Runs `apply` on the UI thread: now when called there, else queued.
template <class F> void onUiThread(const std::shared_ptr<VideoState>& state, F apply) {
    // On the UI thread the change runs at once. Otherwise the queued closure holds a shared_ptr
    // copy that keeps the state alive until it runs. With no application instance nothing is
    // queued, and the kept values wait for a later applyState.
    if (isUiThread()) return apply(state);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [state, apply] { apply(state); }, Qt::QueuedConnection);
}

// UI thread: brings the widget in line with the kept values.
void applyState(const std::shared_ptr<VideoState>& state) {
    // Copies the kept values under the lock, then changes the widget without holding it.
    HWND owner;
    LONG style, left, top, width, height;
    int visible;
    QString caption;
    {
        std::lock_guard<std::mutex> hold(state->lock);
        owner = state->owner;
        style = state->style;
        left = state->left, top = state->top, width = state->width, height = state->height;
        visible = state->visible;
        caption = state->caption;
    }
    // The owner is used only while it is still a registered handle; an unknown owner makes the
    // window top-level.
    QWidget* ownerClient = owner && isWindowHandle(owner) ? clientOf(owner) : nullptr;
    // Example: a registered owner with WS_CHILD in the style gives a child of the owner's client
    // area. A registered owner without WS_CHILD gives a separate window whose Qt parent is the
    // owner's top-level window. No owner gives a parentless window.
    const bool child = ownerClient && (style & WS_CHILD);
    VideoWidget* w = state->widget;
    // On the first call the widget is created and registered as a Child with no parent handle; the
    // record's parent is set further down.
    if (!w) {
        w = new VideoWidget(state);
        state->widget = w;
        state->handle =
            registerWindow(w, WindowKind::Child, nullptr, 0, static_cast<DWORD>(style), 0);
    }
    QWidget* wantedParent = child ? ownerClient : (ownerClient ? ownerClient->window() : nullptr);
    Qt::WindowFlags flags = child ? Qt::Widget : Qt::Window;
    // setParent runs only when the parent or the window flag differs, because Qt hides a widget
    // when it changes parent. Only visible == 1 shows it again.
    if (w->parentWidget() != wantedParent ||
        (w->windowFlags() & Qt::Window) != (flags & Qt::Window))
        w->setParent(wantedParent, flags);
    // Keeps the record in step, so childrenOf and unregisterTree see the video window under its
    // owner only while it is a child.
    if (auto record = recordOf(state->handle)) {
        record->parent = child ? owner : nullptr;
        record->style = static_cast<DWORD>(style);
    }
    w->setWindowTitle(caption);
    // A zero or negative size leaves the geometry as it is, for example before setNativeSize or
    // setPosition has run.
    if (width > 0 && height > 0) w->setGeometry(left, top, width, height);
    // -1, not yet set, leaves visibility unchanged.
    if (visible == 1)
        w->show();
    else if (visible == 0)
        w->hide();
}

class QtVideoPresenter : public kv::VideoPresenter {
public:
    // Until setStyle is called the window is a framed top-level window.
    QtVideoPresenter() : m_state(std::make_shared<VideoState>()) {
        m_state->style = static_cast<LONG>(WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    }

    // Clears the observer first and at once, so no callback reaches it afterwards. The widget
    // teardown then runs on the UI thread, with the closure keeping the state alive.
    ~QtVideoPresenter() override {
        setDrawObserver(nullptr);
        onUiThread(m_state, [](const std::shared_ptr<VideoState>& state) {
            if (state->handle) unregisterTree(state->handle);
            if (state->widget) {
                state->widget->hide();
                state->widget->deleteLater();
            }
        });
    }

    void presentFrame(const kv::VideoFrameView& f) override {
        // A layout we cannot show, or a frame too large to allocate, is dropped.
        if (!f.bits || f.width <= 0 || f.height <= 0) return;
        if (f.bytesPerPixel != 3 && f.bytesPerPixel != 4) return;
        QImage image;
        QSize target;
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            // The spare is taken out of the state, so nothing else sees it while it is written.
            // The target size is read under the same lock.
            image = std::move(m_state->spare);
            target = QSize(m_state->width, m_state->height);
        }
        // The spare is written in place only when no paint still holds it.
        if (image.size() != QSize(f.width, f.height) || !image.isDetached())
            image = QImage(f.width, f.height, QImage::Format_RGB32);
        // A null image means allocation failed, and the frame is dropped.
        if (image.isNull()) return;
        for (int y = 0; y < f.height; ++y) {
            // Bottom-up frames store the last row first; with height 480, image row 0 reads memory
            // row 479.
            const int memoryRow = f.bottomUp ? f.height - 1 - y : y;
            // The offset is computed in ptrdiff_t, so row times stride cannot overflow int on
            // large frames.
            toRgb32(f.bits + static_cast<ptrdiff_t>(memoryRow) * f.stride, f.width, f.bytesPerPixel,
                    reinterpret_cast<quint32*>(image.scanLine(y)));
        }
        // Scaled here, on the streaming thread, so painting never scales.
        const bool scaled = target.isValid() && !target.isEmpty() && target != image.size();
        // Example: a 640×480 frame with a kept size of 1280×720 is scaled to 1280×720. With width
        // or height 0 kept, the target is empty and the frame keeps its own size.
        QImage shown = scaled ? image.scaled(target) : image;
        bool queue;
        bool show;
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            // The previous frame never reached a paint, so it is reported skipped before it is
            // replaced.
            if (!m_state->latestDrawn && m_state->observer)
                m_state->observer->frameSkipped(m_state->latestSequence);
            // After the swap, `shown` holds the previous latest frame.
            std::swap(m_state->latest, shown);
            m_state->latestSequence = f.sequence;
            m_state->latestDrawn = false;
            // When scaling, the unscaled buffer is kept, because it matches the next frame's
            // source size. Otherwise the previous frame is kept. Either is reused only if no paint
            // still shares it.
            m_state->spare = scaled ? std::move(image) : std::move(shown);
            queue = !m_state->repaintQueued;
            m_state->repaintQueued = true;
            // The first frame makes a window whose visibility was never set visible; the queued
            // callback applies it.
            show = m_state->visible == -1;
            if (show) m_state->visible = 1;
        }
        if (!queue) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // A weak reference, so a callback that runs after the presenter's state is released does
        // nothing.
        std::weak_ptr<VideoState> weak = m_state;
        QMetaObject::invokeMethod(
            app,
            [weak, show] {
                auto state = weak.lock();
                if (!state) return;
                {
                    std::lock_guard<std::mutex> hold(state->lock);
                    // Cleared before the repaint, so a frame presented after this point queues a
                    // fresh callback and is not lost.
                    state->repaintQueued = false;
                }
                // applyState is needed only to show the window the first time or to create the
                // widget; otherwise the callback just repaints.
                if (show || !state->widget) applyState(state);
                if (state->widget) state->widget->update();
            },
            Qt::QueuedConnection);
    }

    void setDrawObserver(kv::VideoDrawObserver* observer) override {
        std::lock_guard<std::mutex> hold(m_state->lock);
        m_state->observer = observer;
    }

    // The native size is kept only while no explicit position was given. It is also the size
    // presentFrame scales frames to.
    void setNativeSize(int width, int height) override {
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            if (!m_state->positionSet) {
                m_state->width = width;
                m_state->height = height;
            }
        }
        onUiThread(m_state, applyState);
    }

    void setCaption(const wchar_t* caption) override {
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            m_state->caption = caption ? QString::fromWCharArray(caption) : QString();
        }
        onUiThread(m_state, applyState);
    }

    void setOwner(HWND owner) override {
        update([&](VideoState& s) { s.owner = owner; });
    }
    void setStyle(LONG style) override {
        update([&](VideoState& s) { s.style = style; });
    }

    void setPosition(LONG left, LONG top, LONG width, LONG height) override {
        update([&](VideoState& s) {
            s.left = left, s.top = top, s.width = width, s.height = height;
            s.positionSet = true;
        });
    }

    // Answers from the kept values without waiting for the UI thread; any pointer may be null.
    void getPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        std::lock_guard<std::mutex> hold(m_state->lock);
        if (left) *left = m_state->left;
        if (top) *top = m_state->top;
        if (width) *width = m_state->width;
        if (height) *height = m_state->height;
    }

    void setVisible(bool visible) override {
        update([&](VideoState& s) { s.visible = visible ? 1 : 0; });
    }

    // Reports the requested state, which includes the automatic show on the first frame, not the
    // widget's actual visibility.
    bool isVisible() override {
        std::lock_guard<std::mutex> hold(m_state->lock);
        return m_state->visible == 1;
    }

private:
    // Every setter goes through here: the change is made under the lock, then applied on the UI
    // thread.
    template <class F> void update(F change) {
        {
            std::lock_guard<std::mutex> hold(m_state->lock);
            change(*m_state);
        }
        onUiThread(m_state, applyState);
    }

    std::shared_ptr<VideoState> m_state;
};

// Each call makes a presenter with its own independent state; installVideoWindowFactory below
// registers this function with the media layer.
kv::VideoPresenter* createPresenter() {
    return new QtVideoPresenter;
}

} // namespace

void installVideoWindowFactory() {
    kv::setVideoPresenterFactory(createPresenter);
}

} // namespace kvui
