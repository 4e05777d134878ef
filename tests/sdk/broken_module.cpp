// A filter module whose setup data counts a pin it does not list.
#include <initguid.h>
#include <streams.h>

// {5E0C7B21-1D4A-4F7B-9C33-6A1F0B2E70FF}
DEFINE_GUID(CLSID_BrokenSetup, 0x5e0c7b21, 0x1d4a, 0x4f7b, 0x9c, 0x33, 0x6a, 0x1f, 0x0b, 0x2e, 0x70,
            0xff);

namespace {
CUnknown* CALLBACK createNothing(LPUNKNOWN, HRESULT* phr) {
    if (phr) *phr = E_NOTIMPL;
    return NULL;
}
const AMOVIESETUP_FILTER sudBroken = {&CLSID_BrokenSetup, L"Broken Setup", MERIT_DO_NOT_USE, 1,
                                      NULL};
} // namespace

CFactoryTemplate g_Templates[] = {
    {L"Broken Setup", &CLSID_BrokenSetup, createNothing, NULL, &sudBroken},
};
int g_cTemplates = 1;

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
