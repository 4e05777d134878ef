// Walking filters and pins.
#include "graph/pin_walk.h"

namespace kv::media {

std::vector<ComPtr<IPin>> pinsOf(IBaseFilter* filter, PIN_DIRECTION direction, bool freeOnly) {
    std::vector<ComPtr<IPin>> result;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return result;
    IPin* pin = NULL;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        // held keeps its own reference to the pin, so releasing the reference that Next handed out
        // leaves the pin owned by held alone.
        ComPtr<IPin> held(pin);
        pin->Release();
        PIN_DIRECTION dir;
        // A pin whose direction cannot be queried is skipped as if it faced the other way.
        if (FAILED(pin->QueryDirection(&dir)) || dir != direction) continue;
        if (freeOnly && isConnected(pin)) continue;
        result.push_back(held);
    }
    return result;
}

ComPtr<IBaseFilter> ownerOf(IPin* pin) {
    PIN_INFO info = {};
    ComPtr<IBaseFilter> owner;
    // A failed query or a pin that names no filter gives a null owner; otherwise owner keeps its
    // own reference and the one the query added is released.
    if (SUCCEEDED(pin->QueryPinInfo(&info)) && info.pFilter) {
        owner = ComPtr<IBaseFilter>(info.pFilter);
        info.pFilter->Release();
    }
    return owner;
}

bool isConnected(IPin* pin) {
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.out())) && peer;
}

bool isRenderer(IBaseFilter* filter, bool connectedInput) {
    // Any output pin rules the filter out, and a filter with no pins at all is never a renderer.
    if (!pinsOf(filter, PINDIR_OUTPUT, false).empty()) return false;
    std::vector<ComPtr<IPin>> inputs = pinsOf(filter, PINDIR_INPUT, false);
    if (!connectedInput) return !inputs.empty();
    for (const ComPtr<IPin>& in : inputs)
        if (isConnected(in.get())) return true;
    return false;
}

} // namespace kv::media
