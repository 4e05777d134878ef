// Class identifiers of the example filters, for programs that build graphs
// with them.
#pragma once
#include "objbase.h"

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7001}
DEFINE_GUID(CLSID_SdkExampleGain, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x01);
// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E7002}
DEFINE_GUID(CLSID_SdkExampleDump, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e,
            0x70, 0x02);
