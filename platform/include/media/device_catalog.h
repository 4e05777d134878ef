// Video input devices as the system device enumerator lists them
// (CLSID_VideoInputDeviceCategory): first the devices a probe reports (the
// capture filter installs a V4L2 probe), then the virtual devices stored in
// the registry.
//
// Registry layout of a virtual device (the same layout the filter mapper
// uses for every category entry):
//   HKEY_CLASSES_ROOT\CLSID\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\Instance\<instance>
//     "FriendlyName"  REG_SZ  the name listed to users
//     "CLSID"         REG_SZ  "{...}" of the filter class that implements the device
//     any other value REG_SZ/REG_DWORD/REG_BINARY, e.g. "Source" (what a virtual
//                     camera plays: a test pattern name or a media file path)
// Every value of the instance key appears in the entry's property bag under
// its own name (REG_SZ as VT_BSTR, REG_DWORD as VT_I4, REG_BINARY as
// VT_ARRAY | VT_UI1).
//
// Binding a device's moniker to IBaseFilter creates a new instance of its
// CLSID and, when the object implements IPersistPropertyBag, loads it from
// the entry's property bag, so the filter learns which device it is.
#pragma once
#include "objbase.h"
#include <string>
#include <utility>
#include <vector>

#ifndef __IPersistPropertyBag_INTERFACE_DEFINED__
#define __IPersistPropertyBag_INTERFACE_DEFINED__
DEFINE_GUID(IID_IPersistPropertyBag, 0x37D84F60, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B,
            0xB8, 0x51);
struct IPersistPropertyBag : public IPersist {
    STDMETHOD(InitNew)() PURE;
    STDMETHOD(Load)(IPropertyBag* pPropBag, IErrorLog* pErrorLog) PURE;
    STDMETHOD(Save)(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) PURE;
};
#endif

namespace kv::media {

struct CaptureDevice {
    std::wstring friendlyName;
    CLSID clsid; // the filter class that opens the device
    // Further string properties of the entry, e.g. {L"DevicePath", L"/dev/video0"}.
    std::vector<std::pair<std::wstring, std::wstring>> properties;
};

// Called on every enumeration of the category; must not throw.
using CaptureDeviceProbe = std::vector<CaptureDevice> (*)();
// Installs the probe (null: none) and returns the one installed before.
CaptureDeviceProbe setCaptureDeviceProbe(CaptureDeviceProbe probe);

// Adds (or replaces) a virtual device entry in the registry; source becomes
// the "Source" value (omitted when null). Returns a status code.
HRESULT registerVirtualCaptureDevice(LPCWSTR instance, LPCWSTR friendlyName, REFCLSID clsid,
                                     LPCWSTR source);
// Removes it; S_OK also when it was not there.
HRESULT unregisterVirtualCaptureDevice(LPCWSTR instance);

} // namespace kv::media
