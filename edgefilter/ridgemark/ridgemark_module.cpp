// The module's table for the base classes: one filter class, registered by
// name in the default category and never picked by automatic graph building.
#include <streams.h>

#include <initguid.h>

#include "Ridgemark.h"
#include "ridgemark_uids.h"

static const AMOVIESETUP_FILTER sudRidgemark = {&CLSID_Ridgemark, TRANSFORM_NAME, MERIT_DO_NOT_USE,
                                                0, NULL};

CFactoryTemplate g_Templates[] = {
    {TRANSFORM_NAME, &CLSID_Ridgemark, CRidgemark::CreateInstance, NULL, &sudRidgemark}};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
