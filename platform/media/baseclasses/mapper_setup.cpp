// One filter's registration with the filter mapper, from its setup data.
#include "streams.h"

static HRESULT NotFoundIsSuccess(HRESULT hr) {
    // A missing registry entry counts as success, so unregistering a filter that was never
    // registered does not fail.
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper2* pIFM2,
                                   BOOL bRegister) {
    // No setup data means nothing to do: S_FALSE, and the mapper is not touched.
    if (psetupdata == NULL) return S_FALSE;
    CheckPointer(pIFM2, E_POINTER);
    // Unregistering first makes registering twice replace the old entry.
    HRESULT hr = NotFoundIsSuccess(pIFM2->UnregisterFilter(NULL, NULL, *psetupdata->clsID));
    // Unregistering alone stops here, once the old entry is gone.
    if (FAILED(hr) || !bRegister) return hr;
    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    rf2.dwMerit = psetupdata->dwMerit;
    rf2.cPins = psetupdata->nPins;
    // rgPins points straight at the setup pin array; no copy is made.
    rf2.rgPins = psetupdata->lpPin;
    return NotFoundIsSuccess(
        pIFM2->RegisterFilter(*psetupdata->clsID, psetupdata->strName, NULL, NULL, NULL, &rf2));
}

// The same through the older mapper interface.
HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* psetupdata, IFilterMapper* pIFM,
                                  BOOL bRegister) {
    if (psetupdata == NULL) return S_FALSE;
    CheckPointer(pIFM, E_POINTER);
    const CLSID& clsid = *psetupdata->clsID;
    HRESULT hr = NotFoundIsSuccess(pIFM->UnregisterFilter(clsid));
    if (FAILED(hr) || !bRegister) return hr;
    hr = NotFoundIsSuccess(pIFM->RegisterFilter(clsid, psetupdata->strName, psetupdata->dwMerit));
    // Pins and their types are added only while every call so far has succeeded; the first failure
    // ends both loops.
    for (UINT p = 0; SUCCEEDED(hr) && p < psetupdata->nPins; p++) {
        const AMOVIESETUP_PIN& pin = psetupdata->lpPin[p];
        // A pin with no connecting filter, like a type with no major or minor GUID, is registered
        // with the null GUID.
        hr = pIFM->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                               pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                               pin.strConnectsToPin);
        for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; t++) {
            const REGPINTYPES& type = pin.lpMediaType[t];
            hr = pIFM->RegisterPinType(clsid, pin.strName,
                                       type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                       type.clsMinorType ? *type.clsMinorType : GUID_NULL);
        }
    }
    return NotFoundIsSuccess(hr);
}
