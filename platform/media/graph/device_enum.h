// The system device enumerator (CLSID_SystemDeviceEnum) and the filter
// mapper (CLSID_FilterMapper2, CLSID_FilterMapper).
#pragma once
#include "streams.h"

namespace kv::media {
CUnknown* CALLBACK createSystemDeviceEnum(LPUNKNOWN outer, HRESULT* phr);
CUnknown* CALLBACK createFilterMapper(LPUNKNOWN outer, HRESULT* phr);
} // namespace kv::media
