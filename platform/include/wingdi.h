// Device-independent bitmaps, drawing surfaces and text output.
#pragma once
#include "win32/types.h"
