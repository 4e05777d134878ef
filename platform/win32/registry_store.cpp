/*
 * Keeps the registry in a per-user SQLite database. It holds keys linked by parent id, each with a
 * case-folded name unique under its parent, and values owned by keys. runTransaction is the path
 * every call takes: it holds the process lock, opens the connection on first use and runs the
 * caller's work against a Session in a transaction. It commits only on ERROR_SUCCESS and retries
 * when SQLite reports the database busy. beginBatch and endBatch hold one write transaction across
 * calls, and within it each call becomes a savepoint. Prepared statements are cached per
 * connection and finalized when it closes, including before a fork.
 */
#include "registry_store.h"
#include "registry_names.h"
#include "win32/errors.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace kvwin32::registry {
namespace {
constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 10000;
// On top of SQLite's own 10-second busy wait, a busy transaction is retried up to 20 times.
// Between attempts it sleeps 5 ms times the attempt number: 5 + 10 + ... + 95 = 950 ms of sleep in
// all.
constexpr int kAttempts = 20;

struct DbError {
    int code;
    // Extended result codes keep the primary code in the low byte, so extended busy and locked
    // variants count as busy too.
    bool busy() const {
        int primary = code & 0xFF;
        return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }
};

// Applied on every open; IF NOT EXISTS and INSERT OR IGNORE make it a no-op on an existing
// database. The three roots get fixed ids 1 to 3 under parent 0, which no row has as its id. A
// key's values are deleted along with it once foreign keys are on.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS reg_keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    written INTEGER NOT NULL,
    UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS reg_values(
    key INTEGER NOT NULL REFERENCES reg_keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
INSERT OR IGNORE INTO reg_keys(id, parent, name, folded, written) VALUES
    (1, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root', 0),
    (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user', 0),
    (3, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine', 0);
)sql";

// The process's connection. One lock serialises every registry call in the
// process; SQLite's own locking serialises processes.
struct Connection {
    std::mutex lock;
    sqlite3* db = nullptr;
    // Keyed by the address of the SQL literal, so each call site's text is prepared once per
    // connection. The statements belong to the connection and are finalized with it.
    std::unordered_map<const char*, sqlite3_stmt*> statements;
    bool batch = false; // a transaction spans calls until endBatch
} connection;

// SQLITE_ROW and SQLITE_DONE are step results, not failures. Any other code unwinds as DbError to
// the retry or savepoint handling.
void check(int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError{rc};
}

void exec(const char* sql) {
    check(sqlite3_exec(connection.db, sql, nullptr, nullptr, nullptr));
}

// Statements are finalized first, since sqlite3_close will not close a connection that still has
// live statements. The cache is cleared so that a reopened connection prepares them afresh.
void closeConnection() {
    for (auto& [sql, statement] : connection.statements)
        sqlite3_finalize(statement);
    connection.statements.clear();
    sqlite3_close(connection.db);
    connection.db = nullptr;
}

// A connection must not cross fork(): it is closed before the fork (with the
// lock held, so no call is half done) and both processes reopen it lazily.
void registerForkHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The parent and child handlers only release the lock that the prepare handler took.
        pthread_atfork(
            [] {
                connection.lock.lock();
                if (connection.db) closeConnection();
                connection.batch = false; // closing the connection rolled it back
            },
            [] { connection.lock.unlock(); }, [] { connection.lock.unlock(); });
    });
}

// Creates every parent directory of path but not the last component: for "/a/b/c.db" it makes "/a"
// and "/a/b". Starting at index 1 skips the root slash, and an existing directory is not an error.
bool makeDirectories(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// KELVANE_REGISTRY names the file; otherwise it is the user's, under the XDG
// data directory.
std::string databasePath() {
    // An empty variable counts as unset.
    if (const char* explicitPath = std::getenv("KELVANE_REGISTRY"); explicitPath && *explicitPath)
        return explicitPath;
    std::string base;
    // A relative XDG_DATA_HOME is ignored, and without HOME the base falls back to /tmp.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    }
    return base + "/kelvane/registry.db";
}

void createSchema() {
    // IMMEDIATE takes the write lock before the version is read, so two processes opening a fresh
    // file cannot create the schema at the same time.
    exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt* version = nullptr;
        check(sqlite3_prepare_v2(connection.db, "PRAGMA user_version", -1, &version, nullptr));
        int existing = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : 0;
        sqlite3_finalize(version);
        // This error is not a busy one, so it ends as ERROR_CANTOPEN without a retry.
        if (existing > kSchemaVersion) throw DbError{SQLITE_NOTADB};
        exec(kSchema);
        exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        exec("COMMIT");
    } catch (...) {
        // The rollback is best-effort; the original error is what propagates.
        sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void ensureOpen() {
    // Opening is lazy and happens again after closeConnection, including in both processes after a
    // fork.
    if (connection.db) return;
    registerForkHandlers();
    std::string path = databasePath();
    makeDirectories(path);
    // Owner-only from the start, whatever the umask.
    if (int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    // With NOMUTEX, SQLite does no locking on this connection; connection.lock serialises every
    // use instead.
    int rc =
        sqlite3_open_v2(path.c_str(), &connection.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        check(rc);
        check(sqlite3_busy_timeout(connection.db, kBusyTimeoutMs));
        // WAL: readers never block the writer; NORMAL sync loses nothing when a
        // process dies, only (at worst) the last commits on a power failure.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        exec("PRAGMA foreign_keys = ON");
        createSchema();
    } catch (...) {
        // sqlite3_open_v2 can leave a handle even when it fails, so the handle is closed here as
        // well, leaving db null for the next attempt.
        closeConnection();
        throw;
    }
}

// A cached prepared statement, reset (and unbound) when the scope ends.
class Statement {
public:
    explicit Statement(const char* sql) {
        sqlite3_stmt*& cached = connection.statements[sql];
        if (!cached) check(sqlite3_prepare_v2(connection.db, sql, -1, &cached, nullptr));
        statement_ = cached;
    }
    // The reset lets the cached statement run again at its next use and ends any read it left
    // open. Clearing the bindings keeps old values from carrying over into a later use.
    ~Statement() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Statement& bind(int index, int64_t value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as foldName's result
        // can die before the step runs.
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bindBlob(int index, std::string_view bytes) {
        // A zero-length blob must still be a blob, not NULL.
        check(sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(),
                                static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True when a row is ready, false on SQLITE_DONE; any error throws.
    bool step() {
        int rc = sqlite3_step(statement_);
        check(rc);
        return rc == SQLITE_ROW;
    }
    int64_t integer(int column) { return sqlite3_column_int64(statement_, column); }
    // Used for TEXT and BLOB columns alike; a NULL column reads as the empty string.
    std::string text(int column) {
        auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(statement_, column)) : std::string();
    }

private:
    sqlite3_stmt* statement_;
};

// The current time as a FILETIME count of 100-ns ticks since 1601; at the Unix epoch it is
// 116444736000000000.
int64_t fileTimeNow() {
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    constexpr int64_t kEpochDifference = 116444736000000000; // 1601 -> 1970, 100 ns units
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100 +
           kEpochDifference;
}

// Sets a key's last-write time, the value enumKeyEx reports.
void touch(int64_t key) {
    Statement("UPDATE reg_keys SET written = ?1 WHERE id = ?2")
        .bind(1, fileTimeNow())
        .bind(2, key)
        .step();
}

// The columns are name, type and data, the order both value queries select.
Value readValue(Statement& row) {
    return Value{row.text(0), static_cast<DWORD>(row.integer(1)), row.text(2)};
}
} // namespace

// Lets callers answer ERROR_KEY_DELETED for a handle whose key another call has removed.
bool Session::keyExists(int64_t id) {
    return Statement("SELECT 1 FROM reg_keys WHERE id = ?1").bind(1, id).step();
}

// Matched on the folded name, so lookups ignore case as foldName defines it.
std::optional<int64_t> Session::child(int64_t parent, std::string_view name) {
    Statement row("SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
    if (!row.bind(1, parent).bind(2, foldName(name)).step()) return std::nullopt;
    return row.integer(0);
}

// Callers insert only after child found nothing; the UNIQUE(parent, folded) constraint would turn
// a duplicate into a DbError. The id comes from AUTOINCREMENT, so a deleted key's id is never
// handed out again.
int64_t Session::createChild(int64_t parent, std::string_view name) {
    Statement("INSERT INTO reg_keys(parent, name, folded, written) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, parent)
        .bind(2, name)
        .bind(3, foldName(name))
        .bind(4, fileTimeNow())
        .step();
    return sqlite3_last_insert_rowid(connection.db);
}

// One query per index: OFFSET skips index rows of the folded-name order.
std::optional<SubKey> Session::childAt(int64_t parent, DWORD index) {
    Statement row("SELECT name, written FROM reg_keys WHERE parent = ?1 ORDER BY folded "
                  "LIMIT 1 OFFSET ?2");
    if (!row.bind(1, parent).bind(2, static_cast<int64_t>(index)).step()) return std::nullopt;
    return SubKey{row.text(0), row.integer(1)};
}

bool Session::hasChildren(int64_t id) {
    return Statement("SELECT 1 FROM reg_keys WHERE parent = ?1 LIMIT 1").bind(1, id).step();
}

// Only this row is deleted, and its values cascade with it; the caller has already checked that
// the key has no children.
void Session::deleteKey(int64_t id) {
    Statement("DELETE FROM reg_keys WHERE id = ?1").bind(1, id).step();
}

void Session::deleteContents(int64_t id) {
    // The recursive CTE collects descendants at every depth, and deleting them cascades their
    // values. The key's own values are deleted next, and the key itself stays.
    Statement("WITH RECURSIVE below(id) AS ("
              "  SELECT id FROM reg_keys WHERE parent = ?1"
              "  UNION ALL SELECT k.id FROM reg_keys k JOIN below b ON k.parent = b.id)"
              "DELETE FROM reg_keys WHERE id IN below")
        .bind(1, id)
        .step();
    Statement("DELETE FROM reg_values WHERE key = ?1").bind(1, id).step();
    touch(id);
}

std::optional<Value> Session::value(int64_t key, std::string_view name) {
    Statement row("SELECT name, type, data FROM reg_values WHERE key = ?1 AND folded = ?2");
    if (!row.bind(1, key).bind(2, foldName(name)).step()) return std::nullopt;
    return readValue(row);
}

// Values enumerate in the order they were first written, as on Windows.
std::optional<Value> Session::valueAt(int64_t key, DWORD index) {
    Statement row("SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid "
                  "LIMIT 1 OFFSET ?2");
    if (!row.bind(1, key).bind(2, static_cast<int64_t>(index)).step()) return std::nullopt;
    return readValue(row);
}

void Session::setValue(int64_t key, std::string_view name, DWORD type, std::string_view data) {
    // The upsert keeps the existing row, with its first spelling and rowid. That is why valueAt
    // lists values in first-write order and a name's case never changes; only type and data are
    // replaced.
    Statement("INSERT INTO reg_values(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data")
        .bind(1, key)
        .bind(2, name)
        .bind(3, foldName(name))
        .bind(4, static_cast<int64_t>(type))
        .bindBlob(5, data)
        .step();
    touch(key);
}

bool Session::deleteValue(int64_t key, std::string_view name) {
    Statement("DELETE FROM reg_values WHERE key = ?1 AND folded = ?2")
        .bind(1, key)
        .bind(2, foldName(name))
        .step();
    // sqlite3_changes counts the rows this DELETE removed. Zero means there was no such value, and
    // the key's write time is left unchanged.
    if (sqlite3_changes(connection.db) == 0) return false;
    touch(key);
    return true;
}

// Inside a batch a call is a savepoint of the batch's transaction: a failed
// call takes back only its own changes, and nothing is kept until the batch
// commits.
LONG runInBatch(Access access, const std::function<LONG(Session&)>& work) {
    // The batch's BEGIN IMMEDIATE already holds the write lock, so there is no retry here: a
    // DbError fails this call at once.
    Session session;
    try {
        exec("SAVEPOINT registry_call");
        LONG result = work(session);
        // Rolling back to a savepoint leaves it open, so the RELEASE still follows.
        if (result != ERROR_SUCCESS) exec("ROLLBACK TO registry_call");
        exec("RELEASE registry_call");
        return result;
    } catch (const DbError&) {
        sqlite3_exec(connection.db, "ROLLBACK TO registry_call; RELEASE registry_call", nullptr,
                     nullptr, nullptr);
        return access == Access::Write ? ERROR_CANTWRITE : ERROR_CANTREAD;
    }
}

// The work can run several times, so it must reset any outputs it sets at the start of each run.
LONG runTransaction(Access access, const std::function<LONG(Session&)>& work) {
    std::lock_guard guard(connection.lock);
    if (connection.batch) return runInBatch(access, work);
    Session session;
    for (int attempt = 1;; ++attempt) {
        bool opened = false;
        try {
            ensureOpen();
            opened = true;
            // Writes take the write lock at BEGIN, so a busy database shows up here before any
            // work runs; reads start deferred.
            exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
            LONG result = work(session);
            // Any non-success status discards the work's changes, so a call that fails partway
            // leaves the database as it was.
            exec(result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
            return result;
        } catch (const DbError& error) {
            // If a transaction is still open, the failure came after BEGIN; it is rolled back so
            // the retry begins a fresh one.
            if (opened && !sqlite3_get_autocommit(connection.db))
                sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
            if (!error.busy() || attempt == kAttempts) {
                // opened is false only when ensureOpen threw.
                if (!opened) return ERROR_CANTOPEN;
                return access == Access::Write ? ERROR_CANTWRITE : ERROR_CANTREAD;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        }
    }
}

LONG beginBatch() {
    std::lock_guard guard(connection.lock);
    // Batches do not nest.
    if (connection.batch) return ERROR_INVALID_FUNCTION;
    for (int attempt = 1;; ++attempt) {
        bool opened = false;
        try {
            ensureOpen();
            opened = true;
            // The write lock is held from here until endBatch, so writers in other processes wait
            // for the whole batch.
            exec("BEGIN IMMEDIATE");
            connection.batch = true;
            return ERROR_SUCCESS;
        } catch (const DbError& error) {
            if (!error.busy() || attempt == kAttempts)
                return opened ? ERROR_CANTWRITE : ERROR_CANTOPEN;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        }
    }
}

LONG endBatch(bool commit) {
    std::lock_guard guard(connection.lock);
    if (!connection.batch) return ERROR_INVALID_FUNCTION;
    // Cleared first, so the batch is over whatever COMMIT returns.
    connection.batch = false;
    if (commit && sqlite3_exec(connection.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return ERROR_SUCCESS;
    // Reached for a rollback request and after a failed COMMIT; ROLLBACK ends any transaction
    // still open.
    sqlite3_exec(connection.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return commit ? ERROR_CANTWRITE : ERROR_SUCCESS;
}
} // namespace kvwin32::registry
