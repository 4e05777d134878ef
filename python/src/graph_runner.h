// kelvane.Graph: a chain built by kvgraphchain that ends in the platform's
// Sample Grabber, run frame by frame from Python.
#pragma once
#include "frame_queue.h"

#include <graph_chain.h>
#include <qedit.h>

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvane {

class FrameCatcher;

class GraphRunner {
public:
    // Builds the chain; throws StatusError when it cannot be built.
    GraphRunner(const kv::graphchain::Source& source, const std::vector<std::string>& filters,
                long maxFrames);
    ~GraphRunner();
    GraphRunner(const GraphRunner&) = delete;
    GraphRunner& operator=(const GraphRunner&) = delete;

    // (seconds, frame); None at the end. Runs the graph on the first call.
    pybind11::object next();
    // Stops the graph and lets go of every filter; safe to repeat.
    void close();

    int width() const { return width_; }
    int height() const { return height_; }
    long delivered() const { return delivered_; }
    bool closed() const { return closed_; }

private:
    void start();
    // The next frame, waiting for it with the GIL released; none at the end.
    std::optional<Frame> waitForFrame();

    kv::graphchain::Chain chain_;
    std::shared_ptr<FrameQueue> queue_;
    ISampleGrabber* grabber_ = nullptr;
    int width_ = 0, height_ = 0;
    long maxFrames_;
    long delivered_ = 0;
    bool running_ = false;
    bool ended_ = false;
    bool closed_ = false;
};

} // namespace kelvane
