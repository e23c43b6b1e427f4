#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "pb/core/Log.h"
#include "platform/core/KillSwitch.h"
#include "platform/prefs/PrefsFile.h"

// The file holds one table, prefs(key TEXT PRIMARY KEY NOT NULL, value): integers are stored
// as INTEGER and strings as TEXT, and a row is read back by the type SQLite reports for it.
//
// Journal: WAL with synchronous=NORMAL. A flush then costs one append to the log and no
// fsync (the log is synced only at checkpoints), which keeps the once-a-second flush off the
// frame budget on phone flash. A killed process loses nothing that was committed; a power cut
// can at worst drop the last few flushes, and the file stays consistent either way. Where WAL
// is unavailable (a file system without shared memory) the rollback journal is kept and
// synchronous=FULL, because NORMAL is not safe against a power cut in that mode.

namespace pb::prefstore {

namespace fs = std::filesystem;

namespace {

using Value = prefstore::Value;
enum class OpenOutcome { Ready, ReadOnly, Unusable, Unreadable };

constexpr const char* kLogPrefix = "preferences: ";
// How long a flush or the opening waits for a lock held by another connection. Only tools
// ever share the file with the game, so this is a guard, never a frame cost in play.
constexpr int kBusyTimeoutMs = 100;
// Companion files SQLite keeps next to the database; they belong to it and move with it.
constexpr std::array<const char*, 3> kCompanions = {"-wal", "-shm", "-journal"};

int primary(int rc) {
    return rc & 0xff;
}

// The file exists but is not a store we can read: it is moved aside, never overwritten.
bool isUnreadable(int rc) {
    rc = primary(rc);
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// A write failed in a way that may pass (another connection holds the lock, the disk is full
// and may be cleared): the change stays pending. Any other failure (read-only file, failing
// storage, a file gone bad) will not pass in this session, and the store goes on in memory.
// SQLite reports running out of memory when a damaged file claims a record larger than it could
// ever hold. While reading a file this small, a real shortage would have ended the game first:
// such a file is not a store it can read.
bool claimsTooMuch(int rc, const std::string& path) {
    if (primary(rc) != SQLITE_NOMEM) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return !ec && size < (std::uintmax_t{64} << 20);
}

bool isPassing(int rc) {
    switch (primary(rc)) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

bool occupied(const fs::path& p) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(p, ec);
    // A name whose status cannot even be read is not a name to rename onto.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(st);
}

// Moves the unreadable file at `path` (with its companions) to the first free name of
// `<path>.corrupt`, `<path>.corrupt.1`, ... Returns the new name, or an empty string with
// `error` set when the file could not be moved or its companions could not be cleared away.
std::string moveAside(const std::string& path, std::string& error) {
    constexpr int kMaxAttempts = 1000;
    std::string target;
    for (int n = 0; n < kMaxAttempts && target.empty(); ++n) {
        std::string candidate = path + ".corrupt";
        if (n > 0) candidate += '.' + std::to_string(n);
        bool free = !occupied(candidate);
        for (const char* suffix : kCompanions) free = free && !occupied(candidate + suffix);
        if (free) target = std::move(candidate);
    }
    if (target.empty()) {
        error = "no free name to move it to";
        return {};
    }
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot move it to " + target + ": " + ec.message();
        return {};
    }
    // A stale log or journal left at `path` would be replayed into the fresh file, so each one
    // must go: with the moved file when possible, deleted otherwise.
    for (const char* suffix : kCompanions) {
        const std::string from = path + suffix;
        if (!occupied(from)) continue;
        fs::rename(from, target + suffix, ec);
        if (!ec) continue;
        std::error_code removeError;
        fs::remove(from, removeError);
        if (removeError) {
            error = "moved it to " + target + " but cannot clear " + from + ": " +
                    removeError.message();
            return {};
        }
    }
    return target;
}

// The file as an SQLite URI that opens it as immutable: read without locks, without a log and
// without creating anything beside it.
// The file is outside input: SQL it carries (triggers on the table, views, functions named in
// its schema) never runs on our connections, and the connection refuses what could damage
// the file's structure, so that each statement does only what it says.
void trustNothingInTheFile(sqlite3* handle) {
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

std::string immutableUri(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    std::string uri = "file://";
    constexpr const char* kHex = "0123456789ABCDEF";
    for (const char c : absolute.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x20 || byte == 0x7f) {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// The connection's message when it belongs to `rc` (it names the failing detail), else the
// generic text of the code; quoted, since a message may carry names out of the file itself.
std::string errorText(sqlite3* db, int rc) {
    if (db && primary(sqlite3_errcode(db)) == primary(rc)) return log::quote(sqlite3_errmsg(db));
    return log::quote(sqlite3_errstr(rc));
}

struct Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    sqlite3_stmt* clearAll = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;

    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db() {
        for (sqlite3_stmt* s : {begin, commit, rollback, clearAll, upsert, remove}) {
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(handle);
    }

    // Runs a statement that returns no rows and resets it for the next use.
    static int run(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }

    int prepare(const char* sql, sqlite3_stmt** out) const {
        return sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    }

    int exec(const char* sql) const { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); }
};

// A statement used once while opening; finalized on every way out.
class OneShot {
public:
    OneShot(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~OneShot() { sqlite3_finalize(stmt_); }
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() {
        if (rc_ == SQLITE_OK || rc_ == SQLITE_ROW) rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    int error() const { return rc_ == SQLITE_ROW || rc_ == SQLITE_DONE ? SQLITE_OK : rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    std::string text(int column) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string readSummary(const Values& values) {
    return values.empty() ? std::string()
                          : "; kept the " + std::to_string(values.size()) + " values read";
}

int writePending(Db& db, bool cleared, const Changes& dirty, const Values& values) {
    // The crash tests can stop the process dead between any two statements of the flush.
    KillSwitch& killSwitch = KillSwitch::instance();
    killSwitch.writeBegins();
    int statementsRun = 0;
    const auto run = [&](sqlite3_stmt* s) {
        killSwitch.atStatement(statementsRun++);
        return Db::run(s);
    };
    int rc = run(db.begin);
    if (rc != SQLITE_OK) return rc;
    if (cleared) {
        rc = run(db.clearAll);
        if (rc != SQLITE_OK) return rc;
    }
    for (const auto& [key, deleted] : dirty) {
        sqlite3_stmt* s = nullptr;
        if (deleted) {
            // After a delete-all the row is gone already.
            if (cleared) continue;
            s = db.remove;
        } else {
            const auto it = values.find(key);
            assert(it != values.end() && "a key marked as written must be in memory");
            if (it == values.end()) continue;
            s = db.upsert;
            if (const auto* i = std::get_if<int32_t>(&it->second)) {
                rc = sqlite3_bind_int(s, 2, *i);
            } else {
                const std::string& text = std::get<std::string>(it->second);
                rc =
                    sqlite3_bind_text64(s, 2, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
            if (rc != SQLITE_OK) return rc;
        }
        rc = sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (rc != SQLITE_OK) return rc;
        rc = run(s);
        if (rc != SQLITE_OK) return rc;
    }
    rc = run(db.commit);
    if (rc == SQLITE_OK) killSwitch.atStatement(statementsRun);
    return rc;
}

OpenOutcome readRows(sqlite3* handle, const std::string& path, Values& values, bool& hasTable,
                     std::string& why) {
    const auto fail = [&](int rc) {
        why = errorText(handle, rc);
        return isUnreadable(rc) || claimsTooMuch(rc, path) ? OpenOutcome::Unreadable
                                                           : OpenOutcome::Unusable;
    };
    // The first read of the file: a file that is not a database shows here.
    {
        OneShot schema(handle,
                       "SELECT coalesce(sum(tbl_name <> 'prefs'), 0),"
                       " coalesce(sum(type = 'table' AND name = 'prefs'), 0) FROM sqlite_master");
        if (schema.step() != SQLITE_ROW) {
            // A plain error on reading the schema of an existing file is the file's doing (a
            // format this SQLite does not know): the file is not one the store can use.
            if (primary(schema.error()) != SQLITE_ERROR) return fail(schema.error());
            why = errorText(handle, schema.error());
            return OpenOutcome::Unreadable;
        }
        const bool hasOthers = sqlite3_column_int(schema.get(), 0) > 0;
        hasTable = sqlite3_column_int(schema.get(), 1) > 0;
        if (hasOthers && !hasTable) {
            why = "it holds other tables and no preferences";
            return OpenOutcome::Unreadable;
        }
    }

    if (hasTable) {
        bool keyIsPrimary = false;
        bool hasValue = false;
        int primaryColumns = 0;
        OneShot columns(handle, "SELECT name, pk FROM pragma_table_info('prefs')");
        while (columns.step() == SQLITE_ROW) {
            const std::string name = columns.text(0);
            const int pk = sqlite3_column_int(columns.get(), 1);
            if (pk > 0) ++primaryColumns;
            if (name == "key") keyIsPrimary = pk == 1;
            if (name == "value") hasValue = true;
        }
        if (columns.error() != SQLITE_OK) return fail(columns.error());
        if (!keyIsPrimary || primaryColumns != 1 || !hasValue) {
            why = "its preference table has an unexpected layout";
            return OpenOutcome::Unreadable;
        }

        size_t skipped = 0;
        OneShot rows(handle, "SELECT key, value FROM prefs");
        while (rows.step() == SQLITE_ROW) {
            std::string key = rows.text(0);
            switch (sqlite3_column_type(rows.get(), 1)) {
                case SQLITE_INTEGER: {
                    const sqlite3_int64 v = sqlite3_column_int64(rows.get(), 1);
                    if (v < std::numeric_limits<int32_t>::min() ||
                        v > std::numeric_limits<int32_t>::max()) {
                        ++skipped;
                        break;
                    }
                    values.insert_or_assign(std::move(key), Value(static_cast<int32_t>(v)));
                    break;
                }
                case SQLITE_TEXT:
                    values.insert_or_assign(std::move(key),
                                            Value(std::in_place_type<std::string>, rows.text(1)));
                    break;
                default:
                    ++skipped;
                    break;
            }
        }
        if (rows.error() != SQLITE_OK) return fail(rows.error());
        if (skipped > 0) {
            log::warn(kLogPrefix + path + ": ignored " + std::to_string(skipped) +
                      " stored values that are neither a 32-bit integer nor text");
        }
    }

    // A file can read well and still be damaged where only writing goes (the key's index, the
    // free pages): flushes into it would fail or go wrong. It is checked whole (the index
    // against the rows too), a few pages for a store.
    {
        OneShot check(handle, "PRAGMA integrity_check(1)");
        if (check.step() != SQLITE_ROW) return fail(check.error());
        if (std::string verdict = check.text(0); verdict != "ok") {
            why = "it fails the integrity check: " + log::quote(verdict);
            return OpenOutcome::Unreadable;
        }
    }
    return OpenOutcome::Ready;
}

OpenOutcome readFile(const std::string& path, Values& values, std::string& why) {
    values.clear();
    bool hasTable = false;
    // A file with nothing beside it holds everything it has: it is read as immutable, so
    // SQLite creates nothing next to it. A log with its index is read through an ordinary
    // read-only connection. A log without its index, or a journal, is read from copies: a
    // connection where the file is would create the index, or roll the journal back.
    const bool log = occupied(path + "-wal");
    const bool journal = occupied(path + "-journal");
    if (!journal && (!log || occupied(path + "-shm"))) {
        Db db;
        const std::string name = log ? path : immutableUri(path);
        const int rc = sqlite3_open_v2(
            name.c_str(), &db.handle,
            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (log ? 0 : SQLITE_OPEN_URI), nullptr);
        if (rc != SQLITE_OK) {
            why = errorText(db.handle, rc);
            if (!log) return OpenOutcome::Unusable;
        } else {
            trustNothingInTheFile(db.handle);
            sqlite3_busy_timeout(db.handle, kBusyTimeoutMs);
            const OpenOutcome outcome = readRows(db.handle, path, values, hasTable, why);
            // An index that cannot be used here (a read-only folder) leaves the copies.
            if (outcome != OpenOutcome::Unusable || !log) return outcome;
        }
    }
    values.clear();
    std::string pattern = (fs::temp_directory_path() / "pinbounce-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why += "; no folder to read a copy in";
        return OpenOutcome::Unusable;
    }
    const fs::path copyFolder = pattern;
    const std::string copy = (copyFolder / "prefs.db").string();
    std::error_code ec;
    fs::copy_file(path, copy, ec);
    for (const char* suffix : {"-wal", "-journal"})
        if (!ec && occupied(path + suffix)) fs::copy_file(path + suffix, copy + suffix, ec);
    OpenOutcome outcome = OpenOutcome::Unusable;
    if (ec) {
        why += "; cannot copy it (" + ec.message() + ")";
    } else {
        Db db;
        const int rc = sqlite3_open_v2(copy.c_str(), &db.handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            trustNothingInTheFile(db.handle);
            outcome = readRows(db.handle, path, values, hasTable, why);
        } else {
            why = errorText(db.handle, rc);
        }
    }
    fs::remove_all(copyFolder, ec);
    return outcome;
}

OpenOutcome openFile(const std::string& path, Values& values, std::unique_ptr<Db>& out,
                     std::string& why) {
    out = std::make_unique<Db>();
    Db& db = *out;
    const auto fail = [&](int rc) {
        why = errorText(db.handle, rc);
        return isUnreadable(rc) ? OpenOutcome::Unreadable : OpenOutcome::Unusable;
    };

    int rc =
        sqlite3_open_v2(path.c_str(), &db.handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    trustNothingInTheFile(db.handle);
    sqlite3_busy_timeout(db.handle, kBusyTimeoutMs);
    // Until the file has proved readable, closing must not fold a log left beside it into it:
    // a file that is moved aside keeps the bytes it had.
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool hasTable = false;
    const OpenOutcome read = readRows(db.handle, path, values, hasTable, why);
    if (read != OpenOutcome::Ready) return read;

    if (sqlite3_db_readonly(db.handle, "main") == 1) return OpenOutcome::ReadOnly;

    bool wal = false;
    {
        OneShot mode(db.handle, "PRAGMA journal_mode=WAL");
        if (mode.step() == SQLITE_ROW) wal = sqlite3_stricmp(mode.text(0).c_str(), "wal") == 0;
        if (mode.error() != SQLITE_OK) return fail(mode.error());
    }
    rc = db.exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(rc);
    if (!hasTable) {
        rc = db.exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value)");
        if (rc != SQLITE_OK) return fail(rc);
    }

    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"BEGIN IMMEDIATE", &db.begin},
        {"COMMIT", &db.commit},
        {"ROLLBACK", &db.rollback},
        {"DELETE FROM prefs", &db.clearAll},
        {"INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", &db.upsert},
        {"DELETE FROM prefs WHERE key = ?1", &db.remove},
    };
    for (const auto& [sql, out] : statements) {
        rc = db.prepare(sql, out);
        if (rc != SQLITE_OK) return fail(rc);
    }
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenOutcome::Ready;
}

// The store's SQLite file, open for writing.
class SqlitePrefsFile final : public File {
public:
    explicit SqlitePrefsFile(std::unique_ptr<Db> db) : db_(std::move(db)) {}

    Written write(bool cleared, const Changes& changes, const Values& values,
                  std::string& why) override {
        const int rc = writePending(*db_, cleared, changes, values);
        if (rc == SQLITE_OK) return Written::Yes;
        why = errorText(db_->handle, rc);
        if (!sqlite3_get_autocommit(db_->handle)) Db::run(db_->rollback);
        return isPassing(rc) ? Written::Retry : Written::Never;
    }

private:
    std::unique_ptr<Db> db_;
};

// Which of the companion files stand beside `path`.
std::array<bool, kCompanions.size()> companionsOf(const std::string& path) {
    std::array<bool, kCompanions.size()> there{};
    std::error_code ec;
    for (size_t i = 0; i < kCompanions.size(); ++i)
        there[i] = fs::exists(path + kCompanions[i], ec);
    return there;
}

// A failed open (a full disk) can leave the companions it made: an empty log and its index.
// They hold nothing, and with no connection open they go, so the folder is left as it was
// found. Companions that were there before, or a log that holds anything, stay.
void removeCompanionsMade(const std::string& path,
                          const std::array<bool, kCompanions.size()>& before) {
    if (before != std::array<bool, kCompanions.size()>{}) return;
    std::error_code ec;
    const std::string log = path + "-wal";
    if (fs::exists(log, ec) && fs::file_size(log, ec) != 0) return;
    for (const char* suffix : kCompanions) fs::remove(path + suffix, ec);
}

}  // namespace

Opened openPrefsFile(const std::string& path, PreferenceStore::Access access, Values& values) {
    const auto memoryOnly = [](const std::string& why) {
        log::warn(kLogPrefix + why + "; preferences are kept in memory only");
        return Opened{};
    };
    if (access == PreferenceStore::Access::ReadOnly) {
        // An absent file reads as an empty store.
        if (!occupied(path)) return {};
        std::string why;
        const OpenOutcome outcome = readFile(path, values, why);
        if (outcome == OpenOutcome::Unreadable) {
            log::warn(kLogPrefix + path + " is not a readable preference file (" + why +
                      "); left as it is" + readSummary(values));
        } else if (outcome != OpenOutcome::Ready) {
            log::warn(kLogPrefix + ("cannot read " + path + " (" + why + ")"));
        }
        return {};
    }
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) {
            return memoryOnly("cannot create the folder " + parent.string() + " for " + path +
                              " (" + ec.message() + ")");
        }
    }

    std::unique_ptr<Db> db;
    std::string why;
    const auto companionsBefore = companionsOf(path);
    OpenOutcome outcome = openFile(path, values, db, why);
    const bool movingAside = outcome == OpenOutcome::Unreadable;
    bool salvaged = false;
    if (movingAside) {
        // Close before renaming, so no handle keeps writing to the moved file.
        db.reset();
        std::string moveError;
        const std::string aside = moveAside(path, moveError);
        if (aside.empty()) {
            return memoryOnly(path + " is not a readable preference file (" + why + ") and " +
                              moveError);
        }
        // Rows read before the damage showed are kept and written to the fresh file.
        salvaged = !values.empty();
        log::warn(kLogPrefix + path + " is not a readable preference file (" + why +
                  "); moved it to " + aside + " and started a fresh file" +
                  (salvaged ? " with the " + std::to_string(values.size()) + " values read"
                            : std::string()));
        std::string reopenWhy;
        outcome = openFile(path, values, db, reopenWhy);
        if (outcome == OpenOutcome::Unreadable) outcome = OpenOutcome::Unusable;
        why = std::move(reopenWhy);
    }
    if (outcome == OpenOutcome::Ready) {
        return Opened{std::make_unique<SqlitePrefsFile>(std::move(db)), salvaged};
    }
    if (outcome == OpenOutcome::ReadOnly) why = "it is read-only";
    db.reset();
    if (!movingAside) removeCompanionsMade(path, companionsBefore);
    std::error_code ec;
    // After a move aside the values read are all there is; the file now at path is new.
    if (movingAside || !fs::is_regular_file(path, ec)) {
        return memoryOnly("cannot open " + path + " (" + why + ")");
    }
    // A saved game that cannot be written (a read-only folder or file) is still played: it is
    // read as it stands and never written over.
    std::string readWhy;
    switch (readFile(path, values, readWhy)) {
        case OpenOutcome::Ready:
            return memoryOnly("cannot write " + path + " (" + why + "); read the " +
                              std::to_string(values.size()) +
                              " saved values and left the file as it is");
        case OpenOutcome::Unreadable:
            return memoryOnly("cannot write " + path + " (" + why +
                              ") and it is not a readable preference file (" + readWhy +
                              "); left it as it is" + readSummary(values));
        default:
            values.clear();
            return memoryOnly("cannot open " + path + " (" + why + "; reading it: " + readWhy +
                              ")");
    }
}

}  // namespace pb::prefstore
