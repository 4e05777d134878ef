// One-dimensional safe arrays (binary property values and the like). The
// element kind is remembered in fFeatures so that destroying or copying an
// array releases or duplicates strings, variants and interfaces.
#include "com_internal.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Element size and feature bits for an element type; 0 when unsupported.
ULONG elementSize(VARTYPE vt, USHORT& features) {
    // Only strings, interfaces and variants get a feature bit. Other kinds are copied bytewise and
    // need no release. A result of 0 makes SafeArrayCreateVector return null.
    features = 0;
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        features = FADF_BSTR;
        return sizeof(BSTR);
    case VT_UNKNOWN:
        features = FADF_UNKNOWN;
        return sizeof(IUnknown*);
    case VT_VARIANT:
        features = FADF_VARIANT;
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Only the single bound is consulted. Null strings and null interface pointers are skipped.
// Elements never written are still zero bytes from calloc, which as a VARIANT is VT_EMPTY.
void releaseElements(SAFEARRAY* array) {
    const ULONG count = array->rgsabound[0].cElements;
    if (array->fFeatures & FADF_BSTR)
        for (ULONG i = 0; i < count; ++i)
            SysFreeString(static_cast<BSTR*>(array->pvData)[i]);
    if (array->fFeatures & FADF_UNKNOWN)
        for (ULONG i = 0; i < count; ++i)
            if (IUnknown* p = static_cast<IUnknown**>(array->pvData)[i]) p->Release();
    if (array->fFeatures & FADF_VARIANT)
        for (ULONG i = 0; i < count; ++i)
            VariantClear(static_cast<VARIANT*>(array->pvData) + i);
}

// The check rejects any count times size that would not fit in size_t. A count of 0 still gets a
// one-element buffer, so a created array's pvData is never null.
SAFEARRAY* allocate(USHORT features, ULONG size, ULONG count, LONG lowerBound) {
    if (count && size > std::numeric_limits<size_t>::max() / count) return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array) return nullptr;
    array->pvData = std::calloc(count ? count : 1, size);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = 1;
    array->fFeatures = features;
    array->cbElements = size;
    // SAFEARRAYBOUND lists cElements before lLbound.
    array->rgsabound[0] = {count, lowerBound};
    return array;
}

} // namespace

extern "C" SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    USHORT features = 0;
    ULONG size = elementSize(vt, features);
    return size ? allocate(features, size, elements, lowerBound) : nullptr;
}

extern "C" SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    if (dims != 1 || !bounds) return nullptr; // only vectors are supported
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

// A null array counts as success. While any SafeArrayAccessData is unbalanced, the array is left
// untouched.
extern "C" HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    releaseElements(array);
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

// A null source gives S_OK with a null copy. The new array starts with cLocks 0 even if the source
// is locked.
extern "C" HRESULT WINAPI SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_INVALIDARG;
    *copy = nullptr;
    if (!array) return S_OK;
    const ULONG count = array->rgsabound[0].cElements;
    SAFEARRAY* out =
        allocate(array->fFeatures, array->cbElements, count, array->rgsabound[0].lLbound);
    if (!out) return E_OUTOFMEMORY;
    if (array->fFeatures & FADF_VARIANT) {
        for (ULONG i = 0; i < count; ++i) {
            // Each variant is deep-copied. On failure, the variants not yet reached are still
            // zeroed, so destroying `out` clears only the copies made so far.
            HRESULT hr = VariantCopy(static_cast<VARIANT*>(out->pvData) + i,
                                     static_cast<VARIANT*>(array->pvData) + i);
            if (FAILED(hr)) {
                SafeArrayDestroy(out);
                return hr;
            }
        }
    } else {
        // This copies the pointers. The loops below then give the new array its own strings and
        // references.
        std::memcpy(out->pvData, array->pvData, size_t(count) * array->cbElements);
        if (array->fFeatures & FADF_BSTR)
            for (ULONG i = 0; i < count; ++i) {
                BSTR& s = static_cast<BSTR*>(out->pvData)[i];
                // Each non-null string is replaced by a fresh string of the same byte length.
                if (s && !(s = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s),
                                                     SysStringByteLen(s)))) {
                    SafeArrayDestroy(out);
                    return E_OUTOFMEMORY;
                }
            }
        // Both arrays now hold the same interfaces, so each gets one more reference.
        if (array->fFeatures & FADF_UNKNOWN)
            for (ULONG i = 0; i < count; ++i)
                if (IUnknown* p = static_cast<IUnknown**>(out->pvData)[i]) p->AddRef();
    }
    *copy = out;
    return S_OK;
}

// The data is handed out in place. Each call must be balanced by SafeArrayUnaccessData before
// SafeArrayDestroy will succeed.
extern "C" HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // A call with no access outstanding fails rather than wrapping cLocks.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    // Dimensions are numbered from 1.
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

extern "C" HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = LONG(int64_t(array->rgsabound[0].lLbound) + array->rgsabound[0].cElements - 1);
    return S_OK;
}
