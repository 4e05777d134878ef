// Variants: clearing, deep copies, and conversion between the empty value,
// booleans, integers of every width, floating point and strings.
#include "com_internal.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <string>

namespace {

// Only VT_UNKNOWN is treated as an interface pointer; this decides where VariantClear releases and
// VariantCopy adds a reference.
bool isInterface(VARTYPE vt) {
    return vt == VT_UNKNOWN;
}

// The plain types this file knows; callers use it to choose DISP_E_TYPEMISMATCH for a known type
// that cannot be converted and DISP_E_BADVARTYPE for any other.
bool isKnownScalar(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
    case VT_BSTR:
    case VT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

// A value on its way from one variant type to another.
struct Value {
    // Only the member that matches kind is meaningful: i for Signed, u for Unsigned, d for Real,
    // text for Text.
    enum Kind { Empty, Signed, Unsigned, Real, Text } kind = Empty;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::wstring text;

    static Value whole(int64_t v) {
        Value out;
        out.kind = Signed;
        out.i = v;
        return out;
    }
    static Value natural(uint64_t v) {
        Value out;
        out.kind = Unsigned;
        out.u = v;
        return out;
    }
    static Value real(double v) {
        Value out;
        out.kind = Real;
        out.d = v;
        return out;
    }
};

// Leading and trailing spaces and tabs are ignored, and an all-blank text is a mismatch.
HRESULT parseText(const std::wstring& raw, Value& out) {
    size_t first = raw.find_first_not_of(L" \t"), last = raw.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return DISP_E_TYPEMISMATCH;
    std::wstring text = raw.substr(first, last - first + 1);
    // true gives -1, the same value that a VT_BOOL true loads as.
    if (kvcom::equalsIgnoreCase(text, L"true")) return out = Value::whole(-1), S_OK;
    if (kvcom::equalsIgnoreCase(text, L"false")) return out = Value::whole(0), S_OK;
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    // A text without a leading minus is read as unsigned, so "42" becomes Unsigned 42 and "-3"
    // becomes Signed -3; a whole number out of range is an overflow, not a fallback to floating
    // point.
    if (text[0] != L'-') {
        unsigned long long u = std::wcstoull(begin, &end, 10);
        if (*end == 0 && end != begin) {
            if (errno == ERANGE) return DISP_E_OVERFLOW;
            return out = Value::natural(u), S_OK;
        }
    } else {
        long long i = std::wcstoll(begin, &end, 10);
        if (*end == 0 && end != begin) {
            if (errno == ERANGE) return DISP_E_OVERFLOW;
            return out = Value::whole(i), S_OK;
        }
    }
    // Anything the integer parse did not consume completely, such as "1.5" stopping at the dot, is
    // tried as a floating-point number.
    errno = 0;
    double d = std::wcstod(begin, &end);
    if (*end != 0 || end == begin) return DISP_E_TYPEMISMATCH;
    // Only an out-of-range result that became infinite is an overflow; an underflow to a tiny
    // value is accepted.
    if (errno == ERANGE && std::isinf(d)) return DISP_E_OVERFLOW;
    return out = Value::real(d), S_OK;
}

HRESULT load(const VARIANT& v, Value& out) {
    switch (v.vt) {
    case VT_EMPTY:
        out = {};
        return S_OK;
    case VT_I1:
        out = Value::whole(v.cVal);
        return S_OK;
    case VT_I2:
        out = Value::whole(v.iVal);
        return S_OK;
    case VT_I4:
    case VT_INT:
    // An error code is loaded as its signed 32-bit value.
    case VT_ERROR:
        out = Value::whole(v.lVal);
        return S_OK;
    case VT_I8:
        out = Value::whole(v.llVal);
        return S_OK;
    case VT_BOOL:
        // A boolean loads as -1 or 0, matching the text parse of true and false.
        out = Value::whole(v.boolVal ? -1 : 0);
        return S_OK;
    case VT_UI1:
        out = Value::natural(v.bVal);
        return S_OK;
    case VT_UI2:
        out = Value::natural(v.uiVal);
        return S_OK;
    case VT_UI4:
    case VT_UINT:
        out = Value::natural(v.ulVal);
        return S_OK;
    case VT_UI8:
        out = Value::natural(v.ullVal);
        return S_OK;
    case VT_R4:
        out = Value::real(v.fltVal);
        return S_OK;
    case VT_R8:
    // A date is carried as its double.
    case VT_DATE:
        out = Value::real(v.dblVal);
        return S_OK;
    case VT_BSTR:
        out = Value{};
        out.kind = Value::Text;
        // A null BSTR loads as empty text.
        if (v.bstrVal) out.text.assign(v.bstrVal, SysStringLen(v.bstrVal));
        return S_OK;
    default:
        // VT_NULL and VT_UNKNOWN are known types but have no value to convert.
        return isKnownScalar(v.vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
}

// The value as a whole number in [lo, hi]; fractions round half to even.
template <class T> HRESULT toInteger(Value value, T& out) {
    // Text is parsed into the local copy, so the switch below does not see Text; a text that fails
    // to parse returns its error.
    if (value.kind == Value::Text) {
        HRESULT hr = parseText(value.text, value);
        if (FAILED(hr)) return hr;
    }
    using L = std::numeric_limits<T>;
    switch (value.kind) {
    case Value::Empty:
        out = 0;
        return S_OK;
    case Value::Signed:
        // A negative value fails for unsigned targets or below the minimum, and a non-negative one
        // fails above the maximum: -1 into an unsigned byte and 300 into a signed byte both
        // overflow.
        if (value.i < 0 ? (!L::is_signed || value.i < int64_t(L::min()))
                        : uint64_t(value.i) > uint64_t(L::max()))
            return DISP_E_OVERFLOW;
        out = T(value.i);
        return S_OK;
    case Value::Unsigned:
        if (value.u > uint64_t(L::max())) return DISP_E_OVERFLOW;
        out = T(value.u);
        return S_OK;
    case Value::Real: {
        // nearbyint uses the current rounding mode; under the default mode 2.5 becomes 2 and 3.5
        // becomes 4.
        double r = std::nearbyint(value.d);
        // The bounds are exact powers of two (or zero), so the comparison is exact.
        if (!(r >= double(L::min()) && r < 2.0 * (double(L::max() / 2 + 1))))
            return DISP_E_OVERFLOW;
        out = T(r);
        return S_OK;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Uses the same parse step as toInteger; large unsigned values can lose precision when turned into
// double.
HRESULT toReal(Value value, double& out) {
    if (value.kind == Value::Text) {
        HRESULT hr = parseText(value.text, value);
        if (FAILED(hr)) return hr;
    }
    switch (value.kind) {
    case Value::Empty:
        out = 0;
        return S_OK;
    case Value::Signed:
        out = double(value.i);
        return S_OK;
    case Value::Unsigned:
        out = double(value.u);
        return S_OK;
    case Value::Real:
        out = value.d;
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// from is the source variant type; it decides how booleans and floats are written.
HRESULT toText(const Value& value, VARTYPE from, USHORT flags, std::wstring& out) {
    wchar_t buffer[64];
    switch (value.kind) {
    case Value::Empty:
        out.clear();
        return S_OK;
    case Value::Text:
        out = value.text;
        return S_OK;
    case Value::Signed:
        // Booleans loaded as -1 or 0 print as True and False only with VARIANT_ALPHABOOL;
        // otherwise they print as "-1" and "0".
        if (from == VT_BOOL && (flags & VARIANT_ALPHABOOL)) {
            out = value.i ? L"True" : L"False";
            return S_OK;
        }
        std::swprintf(buffer, 64, L"%lld", static_cast<long long>(value.i));
        break;
    case Value::Unsigned:
        std::swprintf(buffer, 64, L"%llu", static_cast<unsigned long long>(value.u));
        break;
    case Value::Real:
        // Seven significant digits for a float source hide its float noise: 0.1f, held as
        // 0.100000001490116, prints as 0.1; %G switches to exponent form for very large or small
        // values.
        std::swprintf(buffer, 64, from == VT_R4 ? L"%.7G" : L"%.15G", value.d);
        break;
    }
    out = buffer;
    return S_OK;
}

HRESULT store(const Value& value, VARTYPE from, USHORT flags, VARTYPE vt, VARIANT& out) {
    HRESULT hr = S_OK;
    // vt is set before converting, so the result carries the target type even when the conversion
    // fails.
    out.vt = vt;
    switch (vt) {
    case VT_EMPTY:
        return S_OK;
    case VT_I1:
        return toInteger(value, out.cVal);
    case VT_UI1:
        return toInteger(value, out.bVal);
    case VT_I2:
        return toInteger(value, out.iVal);
    case VT_UI2:
        return toInteger(value, out.uiVal);
    case VT_I4:
    case VT_INT:
        return toInteger(value, out.lVal);
    case VT_UI4:
    case VT_UINT:
        return toInteger(value, out.ulVal);
    case VT_I8:
        return toInteger(value, out.llVal);
    case VT_UI8:
        return toInteger(value, out.ullVal);
    case VT_R8:
    case VT_DATE:
        return toReal(value, out.dblVal);
    case VT_R4: {
        double d = 0;
        if (FAILED(hr = toReal(value, d))) return hr;
        // Only finite values beyond float range overflow; infinities and NaN pass through
        // unchanged.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return DISP_E_OVERFLOW;
        out.fltVal = float(d);
        return S_OK;
    }
    case VT_BOOL: {
        // Text is parsed and stored again as the parsed value, so "true" gives VARIANT_TRUE and
        // "0.0" gives VARIANT_FALSE; an unparsable text fails.
        if (value.kind == Value::Text) {
            Value parsed;
            if (FAILED(hr = parseText(value.text, parsed))) return hr;
            return store(parsed, from, flags, vt, out);
        }
        double d = 0;
        // Non-text values become true when non-zero; Empty counts as 0 and so becomes false.
        if (FAILED(hr = toReal(value, d))) return hr;
        out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    case VT_BSTR: {
        std::wstring text;
        if (FAILED(hr = toText(value, from, flags, text))) return hr;
        // A failed allocation leaves bstrVal null, which is reported as E_OUTOFMEMORY.
        out.bstrVal = SysAllocStringLen(text.data(), UINT(text.size()));
        return out.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    default:
        return isKnownScalar(vt) ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
    }
}

} // namespace

extern "C" void WINAPI VariantInit(VARIANTARG* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    // llVal is the widest scalar member, so zeroing it clears whatever value was there.
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    v->llVal = 0;
}

extern "C" HRESULT WINAPI VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    // The by-reference flag is checked first because it is combined with other type bits.
    if (v->vt & VT_BYREF) {
        // A reference owns nothing.
    } else if (v->vt & VT_ARRAY) {
        // If the array cannot be destroyed, the variant is returned unchanged.
        HRESULT hr = SafeArrayDestroy(v->parray);
        if (FAILED(hr)) return hr;
    } else if (v->vt == VT_BSTR) {
        SysFreeString(v->bstrVal);
    } else if (isInterface(v->vt)) {
        if (v->punkVal) v->punkVal->Release();
    } else if (!isKnownScalar(v->vt)) {
        // An unknown type is left as it is and reported; every other path ends reset to VT_EMPTY.
        return DISP_E_BADVARTYPE;
    }
    VariantInit(v);
    return S_OK;
}

extern "C" HRESULT WINAPI VariantCopy(VARIANTARG* dst, const VARIANTARG* src) {
    if (!dst || !src) return E_INVALIDARG;
    if (dst == src) return S_OK;
    // The source is checked before dst is cleared, so a bad source type leaves dst intact; any
    // later failure leaves dst empty.
    if (!(src->vt & (VT_ARRAY | VT_BYREF)) && !isKnownScalar(src->vt)) return DISP_E_BADVARTYPE;
    HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) return hr;
    // The bit copy already carries all plain values and references; only the owned parts are
    // duplicated below.
    VARIANT copy = *src;
    if (src->vt & VT_BYREF) {
        // Copied as the reference it is.
    } else if (src->vt & VT_ARRAY) {
        if (FAILED(hr = SafeArrayCopy(src->parray, &copy.parray))) return hr;
    } else if (src->vt == VT_BSTR && src->bstrVal) {
        // Copying by byte length keeps embedded nulls and an odd byte count.
        copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                             SysStringByteLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if (isInterface(src->vt) && src->punkVal) {
        // The copy holds its own reference to the same object.
        src->punkVal->AddRef();
    }
    *dst = copy;
    return S_OK;
}

extern "C" HRESULT WINAPI VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags,
                                            VARTYPE vt) {
    if (!dst || !src) return E_INVALIDARG;
    // The same type means a plain copy; a variant changed to its own type in place is left as it
    // is.
    if (src->vt == vt) {
        if (dst == src) return S_OK;
        return VariantCopy(dst, src);
    }
    // Arrays, references and VT_NULL are not converted; the error is a mismatch when the target
    // type is known and a bad type otherwise.
    if ((src->vt | vt) & (VT_ARRAY | VT_BYREF) || src->vt == VT_NULL || vt == VT_NULL)
        return (isKnownScalar(vt) || (vt & (VT_ARRAY | VT_BYREF))) ? DISP_E_TYPEMISMATCH
                                                                   : DISP_E_BADVARTYPE;
    VARIANT result;
    VariantInit(&result);
    // Strings built during the conversion may throw bad_alloc, which is reported as E_OUTOFMEMORY.
    try {
        Value value;
        HRESULT hr = load(*src, value);
        if (SUCCEEDED(hr)) hr = store(value, src->vt, flags, vt, result);
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Only now, with the conversion done, may the destination (which can be
    // the source itself) be cleared.
    HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) {
        // If dst cannot be cleared, the finished result is released so that its string is not
        // lost.
        VariantClear(&result);
        return hr;
    }
    *dst = result;
    return S_OK;
}
