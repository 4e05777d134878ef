/*
 * Lists what a new instance of a registered filter exposes. openLive binds the entry's moniker to
 * a fresh instance, then walks its input pins and then its output pins. For each pin it records
 * the name, the id and up to 256 media types offered before any connection. A failed bind gives no
 * pins and an error text holding the HRESULT instead.
 */
#include "live_pins.h"
#include "media_type_text.h"

#include "graph/pin_walk.h"

#include <streams.h>
#include <win32/text_std.h>

#include <cstdio>

namespace kvinspect {

namespace {

using kv::graphdot::guidName;
using kv::media::ComPtr;

// A filter may offer its types one by one forever; a listing stops here.
constexpr int kMaxTypesPerPin = 256;

std::vector<OfferedType> offeredTypes(IPin* pin) {
    std::vector<OfferedType> types;
    IEnumMediaTypes* walk = nullptr;
    if (FAILED(pin->EnumMediaTypes(&walk)) || !walk) return types;
    AM_MEDIA_TYPE* type = nullptr;
    // The type check also stops a walk that reports S_OK without handing over a type.
    while (types.size() < kMaxTypesPerPin && walk->Next(1, &type, nullptr) == S_OK && type) {
        types.push_back({guidName(type->majortype), guidName(type->subtype),
                         guidName(type->formattype), kv::graphdot::formatSummary(*type)});
        DeleteMediaType(type);
    }
    walk->Release();
    return types;
}

LivePin livePin(IPin* pin, bool output) {
    LivePin shown;
    shown.output = output;
    PIN_INFO info{};
    if (SUCCEEDED(pin->QueryPinInfo(&info))) {
        shown.name = kv::toNarrow(info.achName);
        // QueryPinInfo returns the owning filter with a reference that has to be released.
        if (info.pFilter) info.pFilter->Release();
    }
    LPWSTR id = nullptr;
    if (SUCCEEDED(pin->QueryId(&id)) && id) shown.id = kv::toNarrow(id);
    // QueryId allocates the id with the COM task allocator; CoTaskMemFree also accepts the null
    // left by a failed call.
    CoTaskMemFree(id);
    shown.types = offeredTypes(pin);
    return shown;
}

} // namespace

LiveFilter openLive(const Entry& entry) {
    LiveFilter live;
    ComPtr<IBaseFilter> filter;
    const HRESULT hr =
        entry.moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.outVoid());
    if (FAILED(hr) || !filter) {
        char text[64];
        std::snprintf(text, sizeof text, "cannot create the filter (0x%08x)",
                      static_cast<unsigned>(hr));
        live.error = text;
        return live;
    }
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT})
        for (const ComPtr<IPin>& pin : kv::media::pinsOf(filter.get(), direction, false))
            live.pins.push_back(livePin(pin.get(), direction == PINDIR_OUTPUT));
    return live;
}

} // namespace kvinspect
