// How the video renderer reaches a screen without the media layer knowing
// about any window system. The UI layer installs a factory at start-up; with
// none installed the renderer runs headless (frames are consumed, nothing is
// shown). All calls except presentFrame come from the thread that controls
// the graph; presentFrame comes from a streaming thread and must never wait
// for the UI thread (copy into a latest-frame mailbox and queue a repaint).
#pragma once
#include "windows.h"

#include <cstdint>

namespace kv {

struct VideoFrameView {
    const BYTE* bits;           // first byte of memory row 0
    int width;                  // pixels
    int height;                 // rows (always positive here)
    int stride;                 // bytes per memory row
    bool bottomUp;              // memory row 0 is the picture's bottom row
    int bytesPerPixel;          // 3 (B,G,R) or 4 (B,G,R,X)
    std::uint64_t sequence = 0; // the renderer's count of frames handed over
};

// What became of the frames handed to a presenter; called on the thread
// that draws or the one that hands frames over, never after
// setDrawObserver(nullptr) has returned.
class VideoDrawObserver {
public:
    virtual ~VideoDrawObserver() = default;
    // Frame `sequence` reached the screen; drawing it took drawSeconds.
    virtual void frameDrawn(std::uint64_t sequence, double drawSeconds) = 0;
    // Frame `sequence` was replaced by a newer one before it could be drawn.
    virtual void frameSkipped(std::uint64_t sequence) = 0;
};

class VideoPresenter {
public:
    virtual ~VideoPresenter() = default;
    // Streaming thread. The frame's memory is valid only during the call.
    virtual void presentFrame(const VideoFrameView& frame) = 0;
    // Graph-control thread; mirror IVideoWindow's properties.
    virtual void setNativeSize(int width, int height) = 0;
    virtual void setCaption(const wchar_t* caption) = 0;
    virtual void setOwner(HWND owner) = 0; // null: top-level window of its own
    virtual void setStyle(LONG style) = 0;
    virtual void setPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual void getPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() = 0;
    // Any thread; null: no more reports. A presenter that cannot tell when
    // it draws reports nothing.
    virtual void setDrawObserver(VideoDrawObserver*) {}
};

// Returns a new presenter, or null to run headless.
using VideoPresenterFactory = VideoPresenter* (*)();
void setVideoPresenterFactory(VideoPresenterFactory factory);
VideoPresenterFactory videoPresenterFactory(); // the one installed, for wrapping it
VideoPresenter* createVideoPresenter();        // null when no factory is installed

} // namespace kv
