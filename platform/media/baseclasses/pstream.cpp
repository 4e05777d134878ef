// CPersistStream and the text integers its users write.
#include "streams.h"

#include <algorithm>
#include <cstdio>

// Both arguments are ignored. The file version starts at 0 and the object starts clean.
CPersistStream::CPersistStream(IUnknown*, HRESULT*) : mPS_dwFileVersion(0), mPS_fDirty(FALSE) {}

DWORD CPersistStream::GetSoftwareVersion() {
    return 0;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm) {
    CheckPointer(pStm, E_POINTER);
    HRESULT hr = NOERROR;
    // The version integer is read before the derived data, the same order Save writes them. The
    // value lands in mPS_dwFileVersion before ReadFromStream runs, so that method can look at it.
    mPS_dwFileVersion = (DWORD)ReadInt(pStm, hr);
    if (FAILED(hr)) return hr;
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty) {
    CheckPointer(pStm, E_POINTER);
    HRESULT hr = WriteInt(pStm, (int)GetSoftwareVersion());
    if (FAILED(hr)) return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr)) return hr;
    // The dirty flag is cleared only after both the version and the derived data were written
    // without error.
    if (fClearDirty) mPS_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    CheckPointer(pcbSize, E_POINTER);
    // A negative SizeMax counts as 0. The version integer's fixed size is always added in front of
    // it.
    pcbSize->QuadPart = WRITEINT_SIZE + (ULONGLONG)std::max(SizeMax(), 0);
    return NOERROR;
}

STDAPI WriteInt(IStream* pIStream, int n) {
    CheckPointer(pIStream, E_POINTER);
    char text[16];
    // Width 11 with zero padding plus a trailing space always yields 12 characters. For example,
    // 42 becomes "00000000042 " and -5 becomes "-0000000005 ". The widest int, "-2147483648", also
    // fits in 11 characters, and 16 bytes leaves room for the terminator.
    std::snprintf(text, sizeof text, "%011d ", n);
    char16_t units[12];
    // Every character is ASCII, so widening each byte gives the same text as UTF-16. The stream
    // receives 12 units, which is 24 bytes, without a terminator.
    for (int i = 0; i < 12; i++)
        units[i] = (char16_t)text[i];
    return pIStream->Write(units, sizeof units, NULL);
}

// One 16-bit character; a short read is the end of the data.
static HRESULT ReadUnit(IStream* pIStream, char16_t* unit) {
    ULONG got = 0;
    HRESULT hr = pIStream->Read(unit, sizeof *unit, &got);
    // A read of fewer than two bytes, including zero bytes at end of stream, is reported as a bad
    // file rather than success.
    if (SUCCEEDED(hr) && got != sizeof *unit) return VFW_E_INVALID_FILE_FORMAT;
    return hr;
}

STDAPI_(int) ReadInt(IStream* pIStream, HRESULT& hr) {
    if (pIStream == NULL) {
        hr = E_POINTER;
        return 0;
    }
    char16_t unit = 0;
    hr = ReadUnit(pIStream, &unit);
    // Only '-' is accepted as a sign. A leading '+' or a leading space reaches the loop as a
    // non-digit with no digits and is rejected.
    bool negative = SUCCEEDED(hr) && unit == u'-';
    if (negative) hr = ReadUnit(pIStream, &unit);
    // The magnitude is bounded by what an int holds, so no digit string
    // however long can overflow it.
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long magnitude = 0;
    int digits = 0;
    while (SUCCEEDED(hr)) {
        if (unit >= u'0' && unit <= u'9') {
            magnitude = magnitude * 10 + (unit - u'0');
            digits++;
            // The check runs after each digit, so the magnitude never exceeds the limit by more
            // than one digit's worth. For example, "-2147483648" passes with the negative limit,
            // while "2147483648" fails with the positive one.
            if (magnitude > limit) hr = VFW_E_INVALID_FILE_FORMAT;
        } else {
            bool end =
                unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\0';
            // One terminator is consumed and reading stops there. For example, "00000000042 "
            // returns 42 with the space eaten. An empty number or a lone "-" has zero digits and
            // is rejected.
            if (!end || digits == 0) hr = VFW_E_INVALID_FILE_FORMAT;
            break;
        }
        if (SUCCEEDED(hr)) hr = ReadUnit(pIStream, &unit);
    }
    // Every failure returns 0; only hr tells a real 0 apart from an error.
    if (FAILED(hr)) return 0;
    // The negation happens in 64 bits, so -2147483648 is formed without overflow before the cast
    // to int.
    return (int)(negative ? -magnitude : magnitude);
}
