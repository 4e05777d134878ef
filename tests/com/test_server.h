// The interface and classes of the test in-process server modules.
#pragma once
#include <objbase.h>

// kvcomtestserver.ax serves CLSID_KvTestAdder and registers it with regsvr32;
// kvcomtestsystem.ax serves CLSID_KvTestSystemAdder and is only reached as a
// system module.
DEFINE_GUID(CLSID_KvTestAdder, 0x6f1c2a10, 0x3b7e, 0x4c55, 0x9d, 0x21, 0x7a, 0x40, 0x18, 0xe2, 0x5b,
            0x01);
DEFINE_GUID(CLSID_KvTestSystemAdder, 0x6f1c2a10, 0x3b7e, 0x4c55, 0x9d, 0x21, 0x7a, 0x40, 0x18, 0xe2,
            0x5b, 0x02);
DEFINE_GUID(IID_IKvTestAdder, 0x6f1c2a10, 0x3b7e, 0x4c55, 0x9d, 0x21, 0x7a, 0x40, 0x18, 0xe2, 0x5b,
            0x10);

struct IKvTestAdder : public IUnknown {
    STDMETHOD(Add)(LONG a, LONG b, LONG* sum) PURE;
};
