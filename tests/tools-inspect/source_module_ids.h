// The test source module's class and friendly name.
#pragma once
#include "win32/guid.h"

DEFINE_GUID(CLSID_KvInspectTestSource, 0x5e7a3c21, 0x4b90, 0x4d2e, 0xa1, 0x6f, 0x0c, 0x3d, 0x8e,
            0x52, 0x77, 0x10);
#define kInspectTestSourceName L"Inspect Test Source"
