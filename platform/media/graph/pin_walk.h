// Walking filters and pins, shared by the graph manager's parts.
#pragma once
#include "graph/com_ptr.h"
#include "strmif.h"
#include <vector>

namespace kv::media {

// The filter's pins of one direction, optionally only the unconnected ones.
std::vector<ComPtr<IPin>> pinsOf(IBaseFilter* filter, PIN_DIRECTION direction, bool freeOnly);
// The filter that owns a pin (null if it will not say).
ComPtr<IBaseFilter> ownerOf(IPin* pin);
bool isConnected(IPin* pin);
// A renderer takes data and passes none on: an input pin (connected, when
// asked) and no output pin.
bool isRenderer(IBaseFilter* filter, bool connectedInput);

} // namespace kv::media
