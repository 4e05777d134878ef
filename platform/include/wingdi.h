// Device-independent bitmaps, drawing surfaces and text output.
#pragma once
#include "windows.h"
