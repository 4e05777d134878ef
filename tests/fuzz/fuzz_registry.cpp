// The registry's names and value reading: a key path and values of any type
// and content written through the A or W calls, then read back through both
// with buffers of every awkward size, enumerated, and deleted. Reads must stay
// inside the buffers they are given (exactly sized heap blocks), and binary
// data must come back as it went in.
#include "fuzz_env.h"
#include "registry_names.h"

#include <windows.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Queries through the A or W call into a buffer of exactly `capacity` bytes.
void queryValue(HKEY key, const std::string& name, bool wide, DWORD capacity) {
    // The buffer is exactly sized, so a write past capacity leaves the heap block, where a memory
    // checker sees it.
    std::vector<BYTE> buffer(capacity);
    DWORD type = 0, size = capacity;
    // Capacity 0 passes a null buffer, which asks only for the type and size. The overrun check
    // below is then skipped.
    BYTE* out = capacity ? buffer.data() : nullptr;
    const std::wstring wname(name.begin(), name.end());
    LSTATUS rc = wide ? RegQueryValueExW(key, wname.c_str(), nullptr, &type, out, &size)
                      : RegQueryValueExA(key, name.c_str(), nullptr, &type, out, &size);
    // On success, the reported size must fit the buffer it was given.
    if (rc == ERROR_SUCCESS && out && size > capacity) std::abort();
}

// Walks up to 64 values with a name buffer of nameChars characters plus one for the NUL. Only the
// size of each value's data is requested.
void enumerate(HKEY key, bool wide, DWORD nameChars) {
    for (DWORD index = 0; index < 64; ++index) {
        std::vector<wchar_t> wname(nameChars + 1);
        std::vector<char> aname(nameChars + 1);
        // chars goes in as the room in the buffer and comes back as the name's length.
        DWORD chars = nameChars, type = 0, size = 0;
        LSTATUS rc =
            wide ? RegEnumValueW(key, index, wname.data(), &chars, nullptr, &type, nullptr, &size)
                 : RegEnumValueA(key, index, aname.data(), &chars, nullptr, &type, nullptr, &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        // A success that reports a name longer than the room given means the name overran its
        // buffer.
        if (rc == ERROR_SUCCESS && chars > nameChars) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::initPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // splitPath and foldName see the raw path of up to 600 characters, and each part of it, before
    // the key is made.
    const std::string path = input.ConsumeRandomLengthString(600);
    std::vector<std::string> parts;
    kvwin32::registry::splitPath(path, parts);
    for (const std::string& part : parts)
        kvwin32::registry::foldName(part);

    HKEY key = nullptr;
    const std::string full = "Software\\Fuzz\\" + path;
    // A path the registry refuses ends the run with nothing written.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, full.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    std::vector<std::string> names;
    // At most 8 values per run. Each has a name of up to 300 characters, a type from 0 to 12, the
    // A or W call, and up to 2048 bytes.
    while (input.remaining_bytes() > 0 && names.size() < 8) {
        const std::string name = input.ConsumeRandomLengthString(300);
        const DWORD type = input.ConsumeIntegralInRange<DWORD>(0, 12);
        const bool wide = input.ConsumeBool();
        const std::vector<uint8_t> value =
            input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 2048));
        const std::wstring wname(name.begin(), name.end());
        LSTATUS rc = wide ? RegSetValueExW(key, wname.c_str(), 0, type, value.data(),
                                           static_cast<DWORD>(value.size()))
                          : RegSetValueExA(key, name.c_str(), 0, type, value.data(),
                                           static_cast<DWORD>(value.size()));
        // Rejected values are neither recorded for deletion nor queried.
        if (rc != ERROR_SUCCESS) continue;
        names.push_back(name);
        // Only binary values written through the W call are compared. The buffer has one spare
        // byte, so a reply one byte too long shows as got != value.size().
        if (type == REG_BINARY && wide) {
            std::vector<BYTE> back(value.size() + 1);
            DWORD got = static_cast<DWORD>(back.size()), gotType = 0;
            if (RegQueryValueExW(key, wname.c_str(), nullptr, &gotType, back.data(), &got) !=
                    ERROR_SUCCESS ||
                gotType != REG_BINARY || got != value.size() ||
                (got && std::memcmp(back.data(), value.data(), got) != 0))
                std::abort();
        }
        // For a 10-byte value the capacities are 0, 1, 2, 3, 10, 11 and 22. The last leaves room
        // for text widened when read through the W call.
        for (DWORD capacity :
             {0u, 1u, 2u, 3u, static_cast<DWORD>(value.size()),
              static_cast<DWORD>(value.size() + 1), static_cast<DWORD>(value.size() * 2 + 2)}) {
            queryValue(key, name, false, capacity);
            queryValue(key, name, true, capacity);
        }
    }
    // The last buffer of 300 characters fits any name the loop wrote.
    for (DWORD chars : {0u, 1u, 4u, 300u}) {
        enumerate(key, false, chars);
        enumerate(key, true, chars);
    }
    // The values are deleted first, then the whole Software\Fuzz tree, so each run starts empty.
    for (const std::string& name : names)
        RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Fuzz");
    return 0;
}
