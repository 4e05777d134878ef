// A filter module with one registered source filter: 30 frames of 64x48
// RGB24 video on a pin named "Output", under a class of its own.
#include <initguid.h>

#include "source_module_ids.h"
#include "test_filters.h"

namespace {

// GetClassID reports the module's own class in place of TestSource's, so the registry, saved
// graphs and kvinspect all see the filter under CLSID_KvInspectTestSource.
class ModuleSource : public kvtest::TestSource {
public:
    ModuleSource() : TestSource(MEDIASUBTYPE_RGB24, 64, 48, 30, L"Output") {}
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        CheckPointer(clsid, E_POINTER);
        *clsid = CLSID_KvInspectTestSource;
        return S_OK;
    }
};

// The outer unknown is ignored. phr is written only when the allocation fails, and then it gets
// E_OUTOFMEMORY.
CUnknown* CALLBACK createSource(LPUNKNOWN, HRESULT* phr) {
    CUnknown* source = new (std::nothrow) ModuleSource;
    if (!source && phr) *phr = E_OUTOFMEMORY;
    return source;
}

// The registered pin, one non-rendered output pin "Output" with a single Video/RGB24 type, mirrors
// the live pin, because the tests compare the registered and live pin listings.
const AMOVIESETUP_MEDIATYPE kRgb24 = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
const AMOVIESETUP_PIN kPins[] = {
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kRgb24}};
// MERIT_UNLIKELY is what kvinspect lists as 0x00400000.
const AMOVIESETUP_FILTER kSource = {&CLSID_KvInspectTestSource, kInspectTestSourceName,
                                    MERIT_UNLIKELY, 1, kPins};

} // namespace

CFactoryTemplate g_Templates[] = {
    {kInspectTestSourceName, &CLSID_KvInspectTestSource, createSource, NULL, &kSource},
};
// The base classes find the factories through these two globals. AMovieDllRegisterServer2
// registers every entry when passed TRUE and unregisters them when passed FALSE.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

extern "C" KV_MODULE_EXPORT HRESULT DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
extern "C" KV_MODULE_EXPORT HRESULT DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
