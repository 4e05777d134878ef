// The RPC run time's identifier services: random (version 4) identifiers and
// their lower-case text form.
#include "guid_text.h"
#include "rpc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

extern "C" RPC_STATUS WINAPI UuidCreate(UUID* uuid) {
    if (!uuid) return RPC_S_INVALID_ARG;
    uint8_t bytes[16];
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, so the loop keeps filling until all 16 are set;
    // an interrupted call is retried, and any other error gives RPC_S_UUID_NO_ADDRESS.
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return RPC_S_UUID_NO_ADDRESS;
        }
        filled += size_t(got);
    }
    std::memcpy(uuid, bytes, sizeof bytes);
    // Keeps the low 12 bits and sets the top nibble to 4: 0xABCD becomes 0x4BCD.
    uuid->Data3 = WORD((uuid->Data3 & 0x0FFF) | 0x4000);   // version 4: random
    // Keeps the low six bits and sets the top two to binary 10: 0xFF becomes 0xBF.
    uuid->Data4[0] = BYTE((uuid->Data4[0] & 0x3F) | 0x80); // variant 10xx
    return RPC_S_OK;
}

extern "C" RPC_STATUS WINAPI UuidToStringA(const UUID* uuid, RPC_CSTR* text) {
    if (!uuid || !text) return RPC_S_INVALID_ARG;
    std::string core = kvcom::formatGuidCore(*uuid, false);
    // The copy is made with malloc so that RpcStringFreeA, which calls free, can release it.
    auto* copy = static_cast<unsigned char*>(std::malloc(core.size() + 1));
    if (!copy) return RPC_S_OUT_OF_MEMORY;
    std::memcpy(copy, core.c_str(), core.size() + 1);
    *text = copy;
    return RPC_S_OK;
}

// A null text is the nil identifier, as the RPC run time defines it.
extern "C" RPC_STATUS WINAPI UuidFromStringA(RPC_CSTR text, UUID* uuid) {
    if (!uuid) return RPC_S_INVALID_ARG;
    if (!text) {
        std::memset(uuid, 0, sizeof *uuid);
        return RPC_S_OK;
    }
    const char* chars = reinterpret_cast<const char*>(text);
    UUID parsed;
    // The text must be exactly 36 characters; *uuid is written only after a successful parse, so
    // it is untouched on failure.
    if (std::strlen(chars) != 36 || !kvcom::parseGuidCore(chars, parsed))
        return RPC_S_INVALID_STRING_UUID;
    *uuid = parsed;
    return RPC_S_OK;
}

extern "C" RPC_STATUS WINAPI RpcStringFreeA(RPC_CSTR* text) {
    if (!text) return RPC_S_INVALID_ARG;
    // free accepts null, and *text is reset so that a repeated call does no harm.
    std::free(*text);
    *text = nullptr;
    return RPC_S_OK;
}
