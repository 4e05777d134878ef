// A filter module written only against the base classes: a factory template
// table, setup data, and the two registration entry points.
#include "test_filters.h"
#include "test_module_ids.h"

using kvtest::TestTransform;

namespace {

// Gives each factory row its own creation function: the class id and accepted input subtype are
// template arguments, yet the signature stays the one the base-class factory table expects. Copy
// mode makes the filter deliver its own output buffers. If allocation fails, it returns null and
// reports E_OUTOFMEMORY through phr.
template <const GUID* Clsid, const GUID* InSubtype>
CUnknown* CALLBACK createTransform(LPUNKNOWN outer, HRESULT* phr) {
    CUnknown* p = new (std::nothrow) TestTransform(outer, *Clsid, *InSubtype, TestTransform::Copy);
    if (!p && phr) *phr = E_OUTOFMEMORY;
    return p;
}

const AMOVIESETUP_MEDIATYPE kInX = {&MEDIATYPE_Video, &kvtest::MEDIASUBTYPE_TestX};
const AMOVIESETUP_MEDIATYPE kOutRgb = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
// Shared by all three converter registrations: the input pin declares Video/TestX, and the output
// pin (third flag, output, set) declares Video/RGB24.
const AMOVIESETUP_PIN kConverterPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kInX},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, &kOutRgb},
};

// Registered like the system's own filters: no pins, never picked automatically.
const AMOVIESETUP_FILTER kPlain = {&CLSID_KvTestTransform, L"Kelvane Test Transform",
                                   MERIT_DO_NOT_USE, 0, NULL};
// The three converters differ only in merit and name, which is what the intelligent-connect tests
// rank them by.
const AMOVIESETUP_FILTER kHigh = {&CLSID_KvTestConverterHigh, L"Test Converter High", MERIT_NORMAL,
                                  2, kConverterPins};
const AMOVIESETUP_FILTER kLow = {&CLSID_KvTestConverterLow, L"Test Converter Low", MERIT_UNLIKELY,
                                 2, kConverterPins};
const AMOVIESETUP_FILTER kNever = {&CLSID_KvTestConverterNever, L"Test Converter Never",
                                   MERIT_DO_NOT_USE, 2, kConverterPins};

} // namespace

// The base classes' DllGetClassObject and registration helper walk this table. Each row pairs a
// class id with its creation function and the setup data written to the filter mapper.
CFactoryTemplate g_Templates[] = {
    {L"Kelvane Test Transform", &CLSID_KvTestTransform,
     createTransform<&CLSID_KvTestTransform, &MEDIASUBTYPE_RGB24>, NULL, &kPlain},
    {L"Test Converter High", &CLSID_KvTestConverterHigh,
     createTransform<&CLSID_KvTestConverterHigh, &kvtest::MEDIASUBTYPE_TestX>, NULL, &kHigh},
    {L"Test Converter Low", &CLSID_KvTestConverterLow,
     createTransform<&CLSID_KvTestConverterLow, &kvtest::MEDIASUBTYPE_TestX>, NULL, &kLow},
    {L"Test Converter Never", &CLSID_KvTestConverterNever,
     createTransform<&CLSID_KvTestConverterNever, &kvtest::MEDIASUBTYPE_TestX>, NULL, &kNever},
};
// Derived from the array size, so adding a row keeps the count right.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// AMovieDllRegisterServer2 with TRUE writes every row's class keys and mapper entry; with FALSE it
// removes them.
extern "C" KV_MODULE_EXPORT HRESULT DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}
extern "C" KV_MODULE_EXPORT HRESULT DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
