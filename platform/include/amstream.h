// Kept for code that includes it next to dshow.h; the multimedia-stream
// interfaces are not part of this platform.
#pragma once
#include "dshow.h"
