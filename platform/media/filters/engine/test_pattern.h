// The picture of a virtual camera without a file: colour bars that slide one
// step per frame (so motion is visible) over the top half, a grey ramp over
// the bottom half (so a picture upside down is obvious), and a white square
// whose position encodes the frame number.
#pragma once
#include "frame_layout.h"

namespace kv::media {

void drawTestPattern(const FrameLayout& layout, int64_t frameNumber, uint8_t* dst);

} // namespace kv::media
