// The build automation objects a wizard configures a new project through:
// project -> configuration collection -> configuration. Texts are automation
// strings; indices and reserved arguments are variants (a 1-based index is a
// 32-bit integer variant, VT_I4).
#pragma once
#include "objbase.h"

// {5E0A8D41-7C2B-4F63-9A1E-2B6C3D4E5F01} and neighbours: our own identifiers.
DEFINE_GUID(IID_IBuildProject, 0x5e0a8d41, 0x7c2b, 0x4f63, 0x9a, 0x1e, 0x2b, 0x6c, 0x3d, 0x4e, 0x5f,
            0x01);
DEFINE_GUID(IID_IConfigurations, 0x5e0a8d42, 0x7c2b, 0x4f63, 0x9a, 0x1e, 0x2b, 0x6c, 0x3d, 0x4e,
            0x5f, 0x01);
DEFINE_GUID(IID_IConfiguration, 0x5e0a8d43, 0x7c2b, 0x4f63, 0x9a, 0x1e, 0x2b, 0x6c, 0x3d, 0x4e,
            0x5f, 0x01);

struct IConfiguration : public IUnknown {
    // The configuration's name, e.g. "Win32 Debug"; the caller frees it.
    STDMETHOD(get_Name)(BSTR* name) PURE;
    // Switches of one tool ("cl.exe", "rc.exe", "link.exe"). Adding appends
    // the switches not yet present; removing drops those present. S_FALSE
    // when nothing changed.
    STDMETHOD(AddToolSettings)(BSTR tool, BSTR settings, VARIANT reserved) PURE;
    STDMETHOD(RemoveToolSettings)(BSTR tool, BSTR settings, VARIANT reserved) PURE;
    // A step run after every build: command lines joined by '\n', the file
    // the step produces, and a short description.
    STDMETHOD(AddCustomBuildStep)
    (BSTR command, BSTR output, BSTR description, VARIANT reserved) PURE;
};

struct IConfigurations : public IUnknown {
    STDMETHOD(get_Count)(long* count) PURE;
    // index: VT_I4 (or another integer variant), 1 to Count.
    STDMETHOD(Item)(VARIANT index, IConfiguration** configuration) PURE;
};

struct IBuildProject : public IUnknown {
    STDMETHOD(get_Configurations)(IConfigurations** configurations) PURE;
};
