// Monikers of device-category entries and their enumerator.
#pragma once
#include "graph/filter_registry.h"
#include "graph/com_ptr.h"

namespace kv::media {

// A moniker for one entry. BindToStorage (or BindToObject) for
// IID_IPropertyBag gives a bag with the entry's values; BindToObject for a
// filter interface creates a new filter instance every time.
HRESULT createDeviceMoniker(REFCLSID category, const CategoryEntry& entry, IMoniker** moniker);

// An IEnumMoniker over a list of monikers (each held with a reference).
HRESULT createMonikerEnum(std::vector<ComPtr<IMoniker>> monikers, IEnumMoniker** result);

} // namespace kv::media
