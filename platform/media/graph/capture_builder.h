// The capture graph builder (CLSID_CaptureGraphBuilder2).
#pragma once
#include "streams.h"

namespace kv::media {
CUnknown* CALLBACK createCaptureGraphBuilder(LPUNKNOWN outer, HRESULT* phr);
} // namespace kv::media
