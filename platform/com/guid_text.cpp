// Identifiers as text.
#include "guid_text.h"
#include "com_internal.h"
#include "rpc.h"

#include <cstdio>
#include <cstring>

// Data1 is printed as 8 digits and Data2 and Data3 as 4 each, with leading zeros. Data4 is printed
// byte by byte. For example, Data1 0x1234 gives "00001234". The 36 characters plus the terminator
// fill the 37-byte buffer exactly.
std::string kvcom::formatGuidCore(const GUID& g, bool upperCase) {
    char text[37];
    std::snprintf(text, sizeof text,
                  upperCase ? "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
                            : "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

namespace {
// Anything else, including a terminating zero, gives -1.
template <class Char> int hexDigit(Char c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}
} // namespace

// Digits fill 16 bytes in text order, two per byte. Data1, Data2 and Data3 are then assembled most
// significant byte first, so "01234567-…" gives Data1 0x01234567 on any host byte order.
template <class Char> bool kvcom::parseGuidCore(const Char* text, GUID& out) {
    // Positions of the 32 digits; hyphens at 8, 13, 18 and 23.
    uint8_t bytes[16];
    int digit = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            continue;
        }
        int v = hexDigit(text[i]);
        if (v < 0) return false; // also stops at a terminator that comes too early
        // An even digit count sets the high nibble, and the following odd digit fills the low one.
        if (digit % 2 == 0)
            bytes[digit / 2] = uint8_t(v << 4);
        else
            bytes[digit / 2] |= uint8_t(v);
        ++digit;
    }
    out.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    out.Data2 = WORD(bytes[4] << 8 | bytes[5]);
    out.Data3 = WORD(bytes[6] << 8 | bytes[7]);
    // Data4 keeps its bytes in the order they appear in the text.
    std::memcpy(out.Data4, bytes + 8, 8);
    return true;
}
// The template is defined only in this file, so these two instantiations are the only ones other
// files can link to.
template bool kvcom::parseGuidCore<char>(const char*, GUID&);
template bool kvcom::parseGuidCore<wchar_t>(const wchar_t*, GUID&);

// The buffer needs 39 characters: two braces, the 36-character core and a terminator. The return
// value counts the terminator, and 0 means the buffer was too small.
extern "C" int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax) {
    if (!buffer || cchMax < 39) return 0;
    std::string core = kvcom::formatGuidCore(guid, true);
    buffer[0] = L'{';
    for (size_t i = 0; i < core.size(); ++i)
        buffer[i + 1] = WCHAR(core[i]);
    buffer[37] = L'}';
    buffer[38] = 0;
    return 39;
}

extern "C" HRESULT WINAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text) return E_INVALIDARG;
    *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*text) return E_OUTOFMEMORY;
    // The result is not checked because the buffer was allocated at exactly the 39 characters
    // StringFromGUID2 needs.
    StringFromGUID2(clsid, *text, 39);
    return S_OK;
}

extern "C" HRESULT WINAPI StringFromIID(REFIID iid, LPOLESTR* text) {
    return StringFromCLSID(iid, text);
}

// Exactly "{8-4-4-4-12}" with hexadecimal digits of either case; a null
// text is the null identifier.
extern "C" HRESULT WINAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid) return E_INVALIDARG;
    if (!text) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    GUID parsed;
    // The length is checked first, so parseGuidCore never reads past the end of a shorter string.
    if (std::wcslen(text) != 38 || text[0] != L'{' || text[37] != L'}' ||
        !kvcom::parseGuidCore(text + 1, parsed))
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}

extern "C" HRESULT WINAPI IIDFromString(LPCOLESTR text, LPIID iid) {
    return CLSIDFromString(text, iid);
}

extern "C" HRESULT WINAPI CoCreateGuid(GUID* guid) {
    if (!guid) return E_INVALIDARG;
    RPC_STATUS status = UuidCreate(guid);
    // Any RPC status other than RPC_S_OK is turned into a failing HRESULT.
    return status == RPC_S_OK ? S_OK : HRESULT_FROM_WIN32(DWORD(status));
}
