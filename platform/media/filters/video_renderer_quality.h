// The Video Renderer keeps its quality figures in the same place as the
// SDK's video renderer base class.
#pragma once
#include <baseclasses/renderquality.h>

namespace kv::filters {
using VideoRendererQuality = kv::media::RendererQuality;
}
