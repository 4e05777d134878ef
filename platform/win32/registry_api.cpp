// The Win32 registry functions, in their 8-bit ("A", ANSI code page) and wide
// ("W") forms. Both forms share one implementation: names and string data are
// converted to the stored UTF-8 on the way in and back on the way out, so a
// value written through one form reads correctly through the other.
#include "registry_names.h"
#include "registry_store.h"
#include "text_codec.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/registry_transaction.h"

#include <cstring>
#include <cwchar>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {
using namespace kvwin32::registry;

// An open key: a heap object naming a key row. The set of live ones lets a
// stale or foreign HKEY fail cleanly instead of being dereferenced.
struct OpenKey {
    // Row id of the key this handle names. It is fixed at open, so if the key is later deleted,
    // onKey reports ERROR_KEY_DELETED for this handle.
    int64_t id;
};
// Guards liveKeys; keyIdOf, newHandle and RegCloseKey are the places that read or change the set.
std::mutex handlesLock;
std::unordered_set<OpenKey*> liveKeys;

// The three predefined roots map straight to their ids without touching the set. Any other handle
// must be one that newHandle returned and RegCloseKey has not yet erased. The pointer is
// dereferenced only after the set lookup succeeds and while the lock is held, so a concurrent
// close cannot free it in between.
std::optional<int64_t> keyIdOf(HKEY key) {
    if (key == HKEY_CLASSES_ROOT) return kClassesRoot;
    if (key == HKEY_CURRENT_USER) return kCurrentUser;
    if (key == HKEY_LOCAL_MACHINE) return kLocalMachine;
    std::lock_guard guard(handlesLock);
    auto* open = reinterpret_cast<OpenKey*>(key);
    if (!liveKeys.count(open)) return std::nullopt;
    return open->id;
}

// Allocates outside the lock and registers inside it. The caller owns the handle until RegCloseKey
// erases and frees it.
HKEY newHandle(int64_t id) {
    auto* open = new OpenKey{id};
    std::lock_guard guard(handlesLock);
    liveKeys.insert(open);
    return reinterpret_cast<HKEY>(open);
}

// Data of these three types is re-encoded between caller and store; data of every other type is
// kept byte for byte.
bool isStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The two caller-side encodings.
struct Ansi {
    using Char = char;
    // ANSI text reaches UTF-8 through wide text in two codec steps; fromUtf8 runs the same steps
    // in reverse.
    static std::string toUtf8(std::string_view text) {
        return kvwin32::wideToUtf8(kvwin32::ansiToWide(text));
    }
    static std::string fromUtf8(std::string_view utf8) {
        return kvwin32::wideToAnsi(kvwin32::utf8ToWide(utf8));
    }
    // The whole cbData byte count is converted, terminator included, so any zeros the caller
    // counted are stored as well.
    static std::string dataToUtf8(const BYTE* data, DWORD bytes) {
        return toUtf8({reinterpret_cast<const char*>(data), bytes});
    }
};

struct Wide {
    using Char = wchar_t;
    static std::string toUtf8(std::wstring_view text) { return kvwin32::wideToUtf8(text); }
    static std::wstring fromUtf8(std::string_view utf8) { return kvwin32::utf8ToWide(utf8); }
    static std::string dataToUtf8(const BYTE* data, DWORD bytes) {
        // cbData is cut down to whole wide characters: with a 2-byte wchar_t, 7 bytes give 3
        // characters and the odd byte is dropped. The memcpy into a fresh wstring copies the
        // caller's bytes instead of reading them as wchar_t in place.
        std::wstring text(bytes / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
        return toUtf8(text);
    }
};

// A null name becomes the empty string. As a value name that is the default value; as a subkey
// path it splits into no parts, which resolves to the key itself.
template <typename Text> std::string nameToUtf8(const typename Text::Char* name) {
    return name ? Text::toUtf8(name) : std::string();
}

// Converts caller data into stored form: string types become UTF-8 from the caller's encoding, and
// any other type is copied as given.
template <typename Text> std::string storedData(DWORD type, const BYTE* data, DWORD bytes) {
    if (isStringType(type)) return Text::dataToUtf8(data, bytes);
    return {reinterpret_cast<const char*>(data), bytes};
}

// The reverse of storedData. String data is re-encoded for the caller and returned as raw bytes,
// so its size counts caller characters times sizeof(Char), not stored UTF-8 bytes. A 3-byte stored
// "ab\0" read through the wide form is 3 * sizeof(wchar_t) bytes.
template <typename Text> std::string callerData(const Value& value) {
    if (!isStringType(value.type)) return value.data;
    auto text = Text::fromUtf8(value.data);
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(typename Text::Char)};
}

// The size-query contract: no buffer asks for the size; a short buffer gets
// ERROR_MORE_DATA and the size needed.
LSTATUS deliverData(const std::string& bytes, LPBYTE data, LPDWORD cbData) {
    // A buffer without a size to bound it is refused.
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    // With neither pointer, the caller wants only the type, or to learn that the value exists.
    if (!cbData) return ERROR_SUCCESS;
    // Example: a 10-byte value with *cbData = 4 and a buffer gives ERROR_MORE_DATA and *cbData =
    // 10. With a null buffer it gives ERROR_SUCCESS and 10.
    auto needed = static_cast<DWORD>(bytes.size());
    if (data && *cbData < needed) {
        *cbData = needed;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, bytes.data(), needed);
    *cbData = needed;
    return ERROR_SUCCESS;
}

// Names come back zero-terminated; *cch counts characters without the zero.
template <typename Char>
LSTATUS deliverName(const std::basic_string<Char>& name, Char* out, LPDWORD cch) {
    // Unlike data, names have no size-only query: both pointers are required.
    if (!out || !cch) return ERROR_INVALID_PARAMETER;
    // Room for the terminator is required: "Run" needs *cch of at least 4 and leaves *cch = 3. On
    // ERROR_MORE_DATA, *cch stays as the caller passed it.
    if (name.size() + 1 > *cch) return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(Char));
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Splits the stored 100-ns count into the two FILETIME halves: 0x01D9000012345678 gives low
// 0x12345678 and high 0x01D90000.
void fillFileTime(FILETIME* time, int64_t value) {
    if (!time) return;
    time->dwLowDateTime = static_cast<DWORD>(value);
    time->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

// Walks `path` below `from`; creates the missing keys when `create` is set.
// Returns ERROR_FILE_NOT_FOUND when a key is missing and must not be created.
LSTATUS walk(Session& session, int64_t from, const std::string& path, bool create, int64_t& found,
             bool* createdLast = nullptr) {
    // An empty path, or one made only of backslashes, yields no parts, so found stays at from.
    std::vector<std::string> parts;
    if (!splitPath(path, parts)) return ERROR_INVALID_PARAMETER;
    // Checked before the loop so that a deleted start key reports ERROR_KEY_DELETED, not
    // ERROR_FILE_NOT_FOUND for its first part.
    if (!session.keyExists(from)) return ERROR_KEY_DELETED;
    found = from;
    for (const std::string& part : parts) {
        auto next = session.child(found, part);
        // This flag is overwritten at every step, so in the end it tells only whether the last
        // part was created. An empty path leaves it untouched.
        if (createdLast) *createdLast = !next;
        if (!next && !create) return ERROR_FILE_NOT_FOUND;
        // Lookup is by folded name, so "Software" finds an existing "SOFTWARE" and keeps that
        // spelling; a newly created key takes the caller's spelling.
        found = next ? *next : session.createChild(found, part);
    }
    return ERROR_SUCCESS;
}

// Runs `work` on the key behind `key` after checking that the handle is open
// and the key still exists.
LSTATUS onKey(HKEY key, Access access, const std::function<LSTATUS(Session&, int64_t)>& work) {
    // The handle is resolved before the transaction, outside the store's lock. The existence check
    // runs inside it, because another handle or process may have deleted the key in the meantime.
    auto id = keyIdOf(key);
    if (!id) return ERROR_INVALID_HANDLE;
    return runTransaction(access, [&](Session& session) -> LONG {
        if (!session.keyExists(*id)) return ERROR_KEY_DELETED;
        return work(session, *id);
    });
}

LSTATUS openOrCreate(HKEY key, const std::string& subKey, bool create, PHKEY result,
                     LPDWORD disposition) {
    // *result is nulled first so the caller never sees a stale handle on failure.
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    auto id = keyIdOf(key);
    if (!id) return ERROR_INVALID_HANDLE;
    int64_t found = 0;
    bool createdLast = false;
    // Create uses Write, which takes the write lock at BEGIN; open only reads. The lambda can run
    // more than once when the database is busy, and it reassigns found and createdLast each time.
    LSTATUS status = runTransaction(create ? Access::Write : Access::Read, [&](Session& session) {
        return walk(session, *id, subKey, create, found, &createdLast);
    });
    if (status != ERROR_SUCCESS) return status;
    *result = newHandle(found);
    if (disposition) *disposition = createdLast ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// The access mask, options and reserved arguments of the exported calls are dropped before this
// point; only the path and the outputs matter.
template <typename Text>
LSTATUS createKeyEx(HKEY key, const typename Text::Char* subKey, PHKEY result,
                    LPDWORD disposition) {
    return openOrCreate(key, nameToUtf8<Text>(subKey), true, result, disposition);
}

template <typename Text>
LSTATUS openKeyEx(HKEY key, const typename Text::Char* subKey, PHKEY result) {
    return openOrCreate(key, nameToUtf8<Text>(subKey), false, result, nullptr);
}

template <typename Text>
LSTATUS setValueEx(HKEY key, const typename Text::Char* name, DWORD type, const BYTE* data,
                   DWORD cbData) {
    // A null buffer with a nonzero size is refused. A null buffer with size 0 stores an empty
    // value of the given type.
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    // Encoding is done before the transaction, so the store's lock is not held during conversion.
    std::string stored = data ? storedData<Text>(type, data, cbData) : std::string();
    std::string valueName = nameToUtf8<Text>(name);
    // setValue inserts or replaces by folded name, so writing "Path" after "PATH" replaces that
    // value's type and data.
    return onKey(key, Access::Write, [&](Session& session, int64_t id) {
        session.setValue(id, valueName, type, stored);
        return ERROR_SUCCESS;
    });
}

template <typename Text>
LSTATUS queryValueEx(HKEY key, const typename Text::Char* name, LPDWORD type, LPBYTE data,
                     LPDWORD cbData) {
    std::string valueName = nameToUtf8<Text>(name);
    return onKey(key, Access::Read, [&](Session& session, int64_t id) -> LSTATUS {
        auto value = session.value(id, valueName);
        // A missing value reports ERROR_FILE_NOT_FOUND even when the caller only asked for its
        // size.
        if (!value) return ERROR_FILE_NOT_FOUND;
        // The type is written before deliverData, so a size query or a short buffer still receives
        // it.
        if (type) *type = value->type;
        return deliverData(callerData<Text>(*value), data, cbData);
    });
}

template <typename Text>
LSTATUS enumKeyEx(HKEY key, DWORD index, typename Text::Char* name, LPDWORD cchName,
                  typename Text::Char* cls, LPDWORD cchClass, FILETIME* lastWrite) {
    return onKey(key, Access::Read, [&](Session& session, int64_t id) -> LSTATUS {
        // Subkeys are enumerated in folded-name order from index 0, and the first index past the
        // end gives ERROR_NO_MORE_ITEMS. Each call is its own transaction, so keys added or
        // removed between calls can shift the indices.
        auto sub = session.childAt(id, index);
        if (!sub) return ERROR_NO_MORE_ITEMS;
        LSTATUS status = deliverName(Text::fromUtf8(sub->name), name, cchName);
        if (status != ERROR_SUCCESS) return status;
        // Keys carry no class text.
        if (cls && cchClass && *cchClass) *cls = 0;
        // A zero count is written whenever a count pointer is passed, even when there is no class
        // buffer.
        if (cchClass) *cchClass = 0;
        fillFileTime(lastWrite, sub->written);
        return ERROR_SUCCESS;
    });
}

template <typename Text>
LSTATUS enumValue(HKEY key, DWORD index, typename Text::Char* name, LPDWORD cchName, LPDWORD type,
                  LPBYTE data, LPDWORD cbData) {
    return onKey(key, Access::Read, [&](Session& session, int64_t id) -> LSTATUS {
        // Values are enumerated by index like subkeys, but in first-write order. The name is
        // delivered first, so a short name buffer returns before type or data are touched.
        auto value = session.valueAt(id, index);
        if (!value) return ERROR_NO_MORE_ITEMS;
        LSTATUS status = deliverName(Text::fromUtf8(value->name), name, cchName);
        if (status != ERROR_SUCCESS) return status;
        if (type) *type = value->type;
        return deliverData(callerData<Text>(*value), data, cbData);
    });
}

template <typename Text> LSTATUS deleteKey(HKEY key, const typename Text::Char* subKey) {
    // Unlike deleteTree, a subkey is required here. An empty one resolves to the handle's own key,
    // which then goes through the same checks.
    if (!subKey) return ERROR_INVALID_PARAMETER;
    std::string path = nameToUtf8<Text>(subKey);
    return onKey(key, Access::Write, [&](Session& session, int64_t id) -> LSTATUS {
        int64_t target = 0;
        if (LSTATUS status = walk(session, id, path, false, target); status != ERROR_SUCCESS)
            return status;
        // As on Windows: roots stay, and a key with subkeys is not deleted.
        if (target <= kLocalMachine || session.hasChildren(target)) return ERROR_ACCESS_DENIED;
        // The key's values go with it through the store's cascading foreign key.
        session.deleteKey(target);
        return ERROR_SUCCESS;
    });
}

// A null or empty subkey empties the key itself but keeps it.
template <typename Text> LSTATUS deleteTree(HKEY key, const typename Text::Char* subKey) {
    // A null subKey becomes the empty path, so the target is the handle's own key.
    std::string path = nameToUtf8<Text>(subKey);
    return onKey(key, Access::Write, [&](Session& session, int64_t id) -> LSTATUS {
        int64_t target = 0;
        if (LSTATUS status = walk(session, id, path, false, target); status != ERROR_SUCCESS)
            return status;
        // Contents go first, so the target is deleted only once it has no subkeys or values left.
        session.deleteContents(target);
        // The key itself survives when it is the handle's own key or one of the roots; a named
        // subkey is removed.
        if (target != id && target > kLocalMachine) session.deleteKey(target);
        return ERROR_SUCCESS;
    });
}

template <typename Text> LSTATUS deleteValue(HKEY key, const typename Text::Char* name) {
    std::string valueName = nameToUtf8<Text>(name);
    return onKey(key, Access::Write, [&](Session& session, int64_t id) -> LSTATUS {
        // Only an existing value counts, so deleting the same name a second time returns
        // ERROR_FILE_NOT_FOUND.
        return session.deleteValue(id, valueName) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// RegSetValue: the default value of a (created if need be) subkey, always a
// string; the length comes from the text, not from cbData.
template <typename Text>
LSTATUS setDefaultValue(HKEY key, const typename Text::Char* subKey, DWORD type,
                        const typename Text::Char* data) {
    // Only REG_SZ is accepted.
    if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
    std::string path = nameToUtf8<Text>(subKey);
    // The length is measured up to the text's terminator, and the terminator is included in the
    // stored bytes, so "abc" stores 4 characters' worth.
    std::basic_string_view<typename Text::Char> text(data);
    std::string stored =
        storedData<Text>(REG_SZ, reinterpret_cast<const BYTE*>(data),
                         static_cast<DWORD>((text.size() + 1) * sizeof(typename Text::Char)));
    return onKey(key, Access::Write, [&](Session& session, int64_t id) -> LSTATUS {
        int64_t target = 0;
        // Unlike setValueEx, this creates any missing keys along the subkey path.
        if (LSTATUS status = walk(session, id, path, true, target); status != ERROR_SUCCESS)
            return status;
        // The empty name denotes the key's default value.
        session.setValue(target, "", REG_SZ, stored);
        return ERROR_SUCCESS;
    });
}
} // namespace

extern "C" {
// Class, options, access mask and security attributes are accepted and ignored. The A and W
// exports differ only in the encoding class they pass.
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM,
                               LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    return createKeyEx<Ansi>(key, subKey, result, disposition);
}
LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                               LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    return createKeyEx<Wide>(key, subKey, result, disposition);
}
// The short forms report no disposition.
LSTATUS WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    return createKeyEx<Ansi>(key, subKey, result, nullptr);
}
LSTATUS WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    return createKeyEx<Wide>(key, subKey, result, nullptr);
}
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    return openKeyEx<Ansi>(key, subKey, result);
}
LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    return openKeyEx<Wide>(key, subKey, result);
}

// Closing a root is a no-op, as on Windows.
LSTATUS WINAPI RegCloseKey(HKEY key) {
    // The predefined handles are never in liveKeys, so they are answered here instead of failing
    // the erase below.
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    auto* open = reinterpret_cast<OpenKey*>(key);
    {
        std::lock_guard guard(handlesLock);
        // After the erase, which runs under the lock, no keyIdOf can reach the handle, so it is
        // freed after the lock is released. A second close finds nothing and fails.
        if (!liveKeys.erase(open)) return ERROR_INVALID_HANDLE;
    }
    delete open;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data,
                              DWORD cbData) {
    return setValueEx<Ansi>(key, name, type, data, cbData);
}
LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data,
                              DWORD cbData) {
    return setValueEx<Wide>(key, name, type, data, cbData);
}
// The reserved argument is ignored, and type may be null.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD cbData) {
    return queryValueEx<Ansi>(key, name, type, data, cbData);
}
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD cbData) {
    return queryValueEx<Wide>(key, name, type, data, cbData);
}
// The reserved count argument is ignored.
LSTATUS WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD, LPSTR cls,
                             LPDWORD cchClass, FILETIME* lastWrite) {
    return enumKeyEx<Ansi>(key, index, name, cchName, cls, cchClass, lastWrite);
}
LSTATUS WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD,
                             LPWSTR cls, LPDWORD cchClass, FILETIME* lastWrite) {
    return enumKeyEx<Wide>(key, index, name, cchName, cls, cchClass, lastWrite);
}
LSTATUS WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD,
                             LPDWORD type, LPBYTE data, LPDWORD cbData) {
    return enumValue<Ansi>(key, index, name, cchName, type, data, cbData);
}
LSTATUS WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD,
                             LPDWORD type, LPBYTE data, LPDWORD cbData) {
    return enumValue<Wide>(key, index, name, cchName, type, data, cbData);
}
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    return deleteKey<Ansi>(key, subKey);
}
LSTATUS WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return deleteKey<Wide>(key, subKey);
}
LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR name) {
    return deleteValue<Ansi>(key, name);
}
LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
    return deleteValue<Wide>(key, name);
}
LSTATUS WINAPI RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    return deleteTree<Ansi>(key, subKey);
}
LSTATUS WINAPI RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return deleteTree<Wide>(key, subKey);
}
// The length argument is ignored; setDefaultValue measures the text itself.
LSTATUS WINAPI RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
    return setDefaultValue<Ansi>(key, subKey, type, data);
}
LSTATUS WINAPI RegSetValueW(HKEY key, LPCWSTR subKey, DWORD type, LPCWSTR data, DWORD) {
    return setDefaultValue<Wide>(key, subKey, type, data);
}
// Starts a batch: later registry calls in this process join one database transaction until
// KvRegEndTransaction.
LSTATUS KvRegBeginTransaction() {
    return beginBatch();
}
// Any nonzero BOOL commits; FALSE rolls the whole batch back.
LSTATUS KvRegEndTransaction(BOOL commit) {
    return endBatch(commit != FALSE);
}
}
