// The process-wide list of resource tables, one per loaded module, and the
// Win32 lookup functions over it. Tables register themselves while their
// module loads; the owning module is worked out on first use, because the
// loader may still be busy with the module when its constructors run.
#include "ui/resources.h"
#include "win32/text_std.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <string>
#include <vector>

namespace {

struct Registered {
    const KvResourceTable* table;
    HMODULE module; // null until resolved
    bool resolved;
};

std::mutex& tablesLock() {
    static std::mutex lock;
    return lock;
}

// Constructed on first use: registration runs during static initialisation.
std::vector<Registered>& tables() {
    static std::vector<Registered> list;
    return list;
}

HMODULE moduleOf(Registered& entry) {
    if (!entry.resolved) {
        entry.module = KvModuleFromAddress(entry.table);
        entry.resolved = true;
    }
    return entry.module;
}

// A name or type as the caller gave it: a number (MAKEINTRESOURCE or "#n")
// or a text compared without regard to case.
struct Key {
    unsigned number = 0;
    const char* text = nullptr;
};

Key keyOf(LPCSTR name) {
    Key key;
    if (IS_INTRESOURCE(name)) {
        key.number = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    } else if (name[0] == '#') {
        char* end = nullptr;
        unsigned long value = std::strtoul(name + 1, &end, 10);
        if (end && *end == '\0' && value <= 0xFFFF)
            key.number = static_cast<unsigned>(value);
        else
            key.text = name;
    } else {
        key.text = name;
    }
    return key;
}

bool matches(const Key& key, unsigned number, const char* text) {
    if (key.text) return text && strcasecmp(key.text, text) == 0;
    return !text && number == key.number;
}

// language 0xFFFF: any language, preferring the first one listed.
const KvResource* findIn(const KvResourceTable* table, const Key& type, const Key& name,
                         unsigned language) {
    for (unsigned i = 0; i < table->count; ++i) {
        const KvResource& r = table->entries[i];
        if (!matches(type, r.typeNumber, r.typeName) || !matches(name, r.idNumber, r.idName))
            continue;
        if (language == 0xFFFF || r.language == language) return &r;
    }
    return nullptr;
}

const KvResource* find(HMODULE module, LPCSTR type, LPCSTR name, unsigned language) {
    if (!type || !name) return nullptr;
    Key typeKey = keyOf(type), nameKey = keyOf(name);
    if (!module) module = GetModuleHandleA(nullptr);
    std::lock_guard<std::mutex> hold(tablesLock());
    for (Registered& entry : tables()) {
        if (moduleOf(entry) != module) continue;
        if (const KvResource* r = findIn(entry.table, typeKey, nameKey, language)) return r;
    }
    return nullptr;
}

} // namespace

extern "C" void KvRegisterResources(const KvResourceTable* table) {
    if (!table || table->version != KV_RESOURCE_TABLE_VERSION) return;
    std::lock_guard<std::mutex> hold(tablesLock());
    tables().push_back({table, nullptr, false});
}

extern "C" void KvUnregisterResources(const KvResourceTable* table) {
    std::lock_guard<std::mutex> hold(tablesLock());
    auto& list = tables();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [table](const Registered& r) { return r.table == table; }),
               list.end());
}

extern "C" HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    const KvResource* r = find(module, type, name, 0xFFFF);
    if (!r) SetLastError(1814 /* ERROR_RESOURCE_NAME_NOT_FOUND */);
    return reinterpret_cast<HRSRC>(const_cast<KvResource*>(r));
}

extern "C" HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    const KvResource* r = find(module, type, name, language);
    // Win32 falls back to the neutral and then any language.
    if (!r && language != 0) r = find(module, type, name, 0);
    if (!r) r = find(module, type, name, 0xFFFF);
    if (!r) SetLastError(1814);
    return reinterpret_cast<HRSRC>(const_cast<KvResource*>(r));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
    if (!resource) return nullptr;
    return const_cast<void*>(reinterpret_cast<const KvResource*>(resource)->data);
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL data) {
    return data;
}

extern "C" DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) return 0;
    return static_cast<DWORD>(reinterpret_cast<const KvResource*>(resource)->size);
}

extern "C" BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE;
}

extern "C" HMODULE KvFindResourceModule(LPCSTR name, LPCSTR type) {
    if (!type || !name) return nullptr;
    HMODULE program = GetModuleHandleA(nullptr);
    if (find(program, type, name, 0xFFFF)) return program;
    Key typeKey = keyOf(type), nameKey = keyOf(name);
    std::lock_guard<std::mutex> hold(tablesLock());
    for (Registered& entry : tables())
        if (findIn(entry.table, typeKey, nameKey, 0xFFFF)) return moduleOf(entry);
    return nullptr;
}

// Module null: the main program first, then every other module.
extern "C" int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    *buffer = '\0';
    LPCSTR name = MAKEINTRESOURCE(id), type = MAKEINTRESOURCE(RT_STRING);
    if (!module) module = KvFindResourceModule(name, type);
    HRSRC resource = module ? FindResourceA(module, name, type) : nullptr;
    if (!resource) return 0;
    const auto* text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    int n = std::min(static_cast<int>(SizeofResource(module, resource)), bufferMax - 1);
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Wide forms: a name is either a number (passed as is) or text in the
// ANSI code page, as the resource compiler stored it.
namespace {
struct NarrowName {
    explicit NarrowName(LPCWSTR name)
        : text(name && !IS_INTRESOURCE(name) ? kv::toNarrow(name, CP_ACP) : std::string()),
          value(name && !IS_INTRESOURCE(name) ? text.c_str()
                                              : reinterpret_cast<LPCSTR>(name)) {}
    std::string text;
    LPCSTR value;
};
} // namespace

extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    return FindResourceA(module, NarrowName(name).value, NarrowName(type).value);
}

extern "C" HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name,
                                        WORD language) {
    return FindResourceExA(module, NarrowName(type).value, NarrowName(name).value, language);
}

extern "C" int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    *buffer = L'\0';
    // A string resource is at most 4097 characters long.
    std::string text(4097, '\0');
    int n = LoadStringA(module, id, text.data(), static_cast<int>(text.size()));
    if (n <= 0) return 0;
    text.resize(static_cast<size_t>(n));
    std::wstring wide = kv::toWide(text, CP_ACP);
    size_t count = std::min(wide.size(), static_cast<size_t>(bufferMax - 1));
    std::wmemcpy(buffer, wide.data(), count);
    buffer[count] = L'\0';
    return static_cast<int>(count);
}
