// Class identifier and registered name of the Ridgemark filter.
#pragma once
#include <windows.h>

// {71CEFAA4-D18E-48AC-B3CB-790D36116D03}
DEFINE_GUID(CLSID_Ridgemark, 0x71cefaa4, 0xd18e, 0x48ac, 0xb3, 0xcb, 0x79, 0x0d, 0x36, 0x11, 0x6d,
            0x03);

#define TRANSFORM_NAME L"Ridgemark Filter"
