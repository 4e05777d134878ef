// The registry's storage: one SQLite database per user (WAL mode), opened
// lazily once per process and shared by its threads. Every registry call is one
// transaction, so a call either happens completely or not at all, whatever
// happens to the process.
#pragma once
#include "win32/types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kvwin32::registry {
// Row ids of the roots; they exist in every database.
constexpr int64_t kClassesRoot = 1;
constexpr int64_t kCurrentUser = 2;
constexpr int64_t kLocalMachine = 3;

struct Value {
    std::string name; // UTF-8, as first written
    DWORD type = 0;
    std::string data; // string types as UTF-8, others as given
};

struct SubKey {
    std::string name;    // UTF-8, as first created
    int64_t written = 0; // last write, FILETIME units
};

// The operations available inside a transaction. Names are UTF-8 and are
// matched case-insensitively.
class Session {
public:
    bool keyExists(int64_t id);
    std::optional<int64_t> child(int64_t parent, std::string_view name);
    int64_t createChild(int64_t parent, std::string_view name);
    std::optional<SubKey> childAt(int64_t parent, DWORD index);
    bool hasChildren(int64_t id);
    // Removes the key with its values (the caller checked it has no children).
    void deleteKey(int64_t id);
    // Removes everything below the key and the key's own values.
    void deleteContents(int64_t id);
    std::optional<Value> value(int64_t key, std::string_view name);
    std::optional<Value> valueAt(int64_t key, DWORD index);
    void setValue(int64_t key, std::string_view name, DWORD type, std::string_view data);
    bool deleteValue(int64_t key, std::string_view name);
};

enum class Access { Read, Write };

// Runs `work` as one transaction and returns its result; a database failure
// becomes ERROR_CANTREAD / ERROR_CANTWRITE and leaves nothing behind. Busy
// databases are waited for and the work is retried.
LONG runTransaction(Access access, const std::function<LONG(Session&)>& work);

// Makes the calls of this process that follow, until endBatch, one write
// transaction: what they change is kept only when endBatch commits, and is
// gone if the process dies first.
LONG beginBatch();
LONG endBatch(bool commit);
} // namespace kvwin32::registry
