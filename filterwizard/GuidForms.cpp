/*
 * Makes new identifiers and renders them as text for the wizard's templates. CreateGuidString
 * stores the new identifier in g_lastGuid and copies its registry form into a fixed buffer.
 * FormatGuidArguments formats that same stored identifier, so each creation must be followed by
 * its formatting before the next one. Both return pointers into module buffers that the next call
 * overwrites.
 */
#include "GuidForms.h"

#include <cstdio>
#include <cstring>

namespace {
// Module state: the identifier made last and its two forms. Each call
// overwrites them; the dictionary keeps its own copies.
UUID g_lastGuid;
// The registry form is 36 characters, which leaves room for the terminator.
char g_registryForm[38];
char g_argumentForm[128];
} // namespace

std::string GuidRegistryForm(const UUID& id) {
    RPC_CSTR text = nullptr;
    // The RPC run time allocates the text, so it is freed with RpcStringFreeA once it has been
    // copied.
    if (UuidToStringA(&id, &text) != RPC_S_OK || !text) return {};
    std::string result(reinterpret_cast<const char*>(text));
    RpcStringFreeA(&text);
    return result;
}

std::string GuidArgumentForm(const UUID& id) {
    // The local buffer has the module buffer's size, and snprintf cuts any longer output.
    char text[sizeof g_argumentForm];
    std::snprintf(
        text, sizeof text, " 0x%x, 0x%x, 0x%x,  0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x, 0x%x ",
        unsigned(id.Data1), unsigned(id.Data2), unsigned(id.Data3), unsigned(id.Data4[0]),
        unsigned(id.Data4[1]), unsigned(id.Data4[2]), unsigned(id.Data4[3]), unsigned(id.Data4[4]),
        unsigned(id.Data4[5]), unsigned(id.Data4[6]), unsigned(id.Data4[7]));
    return text;
}

const char* CreateGuidString() {
    UuidCreate(&g_lastGuid); // its status is not examined
    std::string text = GuidRegistryForm(g_lastGuid);
    if (text.empty()) return nullptr;
    std::strncpy(g_registryForm, text.c_str(), sizeof g_registryForm - 1);
    g_registryForm[sizeof g_registryForm - 1] = '\0';
    return g_registryForm;
}

const char* FormatGuidArguments() {
    std::string text = GuidArgumentForm(g_lastGuid);
    std::strncpy(g_argumentForm, text.c_str(), sizeof g_argumentForm - 1);
    g_argumentForm[sizeof g_argumentForm - 1] = '\0';
    return g_argumentForm;
}
