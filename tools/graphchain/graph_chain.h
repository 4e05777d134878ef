// A linear media graph: a source (a media file, a capture device or a
// registered source filter), then registered filters named in order, then a
// sink the caller made. Shared by graphrun and the Python module.
#pragma once
#include <dshow.h>

#include <string>
#include <vector>

namespace kv::graphchain {

struct Source {
    enum class Kind { File, Camera, Filter };
    Kind kind = Kind::File;
    std::string name; // the file's path, the device's or the filter's friendly name
};

// Why a chain could not be built; the message names what failed.
struct Failure {
    enum class Kind { None, UnknownName, BadFile, NoConnection, GraphFailed };
    Kind kind = Kind::None;
    HRESULT hr = S_OK;
    std::string message;
};

// Owns the graph and every filter in it. Destruction stops the graph first,
// so no streaming thread outlives the chain.
class Chain {
public:
    Chain() = default;
    ~Chain();
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Builds the graph once; sink joins it as "Sink". False with *failure set.
    bool build(const Source& source, const std::vector<std::string>& filters, IBaseFilter* sink,
               Failure* failure);

    IGraphBuilder* graph() const { return builder_; }
    IMediaControl* control() const { return control_; }
    IMediaEvent* events() const { return events_; }
    // Stops the graph and lets go of it and its filters; safe to repeat.
    void release();

private:
    bool addSource(const Source& source, Failure* failure);
    bool addSourceFilter(const std::string& name, Failure* failure);
    bool readableAsMedia();
    bool add(IBaseFilter* filter, const std::string& name, Failure* failure);

    IGraphBuilder* builder_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEvent* events_ = nullptr;
    std::vector<IBaseFilter*> filters_; // in chain order
};

// The filter's first pin of this direction that is not yet connected, with a
// reference; null when there is none.
IPin* freePin(IBaseFilter* filter, PIN_DIRECTION direction);

// A text value of a registry entry's property bag; empty when it has none.
std::string readText(IPropertyBag* bag, LPCOLESTR name);

// A new filter from the entry with this friendly name in a device category.
HRESULT createByName(REFCLSID category, const std::string& name, IBaseFilter** filter);

// "0x8004022a".
std::string hex(HRESULT hr);

} // namespace kv::graphchain
