// The preference store: integers and strings by key, kept in memory and persisted to one
// file (SQLite on the desktop; on the web one snapshot in the browser's storage, replaced whole
// at each flush) by a write-behind flush.
//
// Reads never touch the disk. A write of an unchanged value costs one map lookup. A flush
// writes every change since the previous flush in one transaction, so a crash at any moment
// leaves the file at the previous or the next flushed state, never a mix; a delete-all with
// the writes that follow it therefore lands as one unit.
//
// A store whose file cannot be opened or written logs one line and goes on in memory; a file
// that can be read but not written (a read-only folder or file) is read first and never
// written over. A file that is not a readable store is moved aside (renamed with a ".corrupt"
// suffix), never overwritten, and a fresh file is started in its place.
//
// A read-only store only reads: it creates, moves and writes nothing, not even the companion
// files SQLite keeps beside a database, and keeps its changes in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pb {

namespace prefstore {
using Value = std::variant<int32_t, std::string>;
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// The values by key, and the keys changed since the last flush (true: deleted).
using Values = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
using Changes = std::unordered_map<std::string, bool, KeyHash, std::equal_to<>>;
class File;
}  // namespace prefstore

class PreferenceStore {
public:
    // In memory only: nothing is ever written to disk.
    PreferenceStore();
    enum class Access { ReadWrite, ReadOnly };
    // Backed by the SQLite file at `path` (created with its folder when absent); its contents
    // are loaded at once. With `Access::ReadOnly` the file is only read, and an absent file
    // reads as an empty store.
    explicit PreferenceStore(std::string path, Access access = Access::ReadWrite);
    ~PreferenceStore();  // flushes
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // A get of an absent key, or of a key holding the other type, returns the default and
    // creates nothing.
    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, int32_t value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Number of keys in the store.
    size_t size() const;
    // Every key, sorted; for tools and tests.
    std::vector<std::string> keys() const;

    // Write-behind: the engine calls tick once a frame with the game time; it flushes when
    // something changed and at least `kFlushInterval` seconds of game time have passed since
    // the last flush. Pause, focus loss, scene load and exit call flush() directly.
    static constexpr double kFlushInterval = 1.0;
    void tick(double gameTime);
    // Writes pending changes now. Returns false when the change could not be written (the
    // store then carries on in memory and keeps the change pending for the next try).
    bool flush();
    bool hasPendingChanges() const;

    // The game time that the flush log (below) notes; without a clock it notes 0.
    void setClock(std::function<double()> gameTime);

    // True while the store is backed by a writable file.
    bool persistent() const;
    const std::string& path() const { return path_; }
    // Number of flushes that reached the disk (for tests and benchmarks).
    uint64_t flushCount() const { return flushCount_; }

    // A testing aid for the crash tests: with PINBOUNCE_FLUSH_LOG naming a file when the store
    // is made, every flush that reaches the disk appends one JSON line to that file:
    // {"flush": N (from 1), "time": game time, "since": game time of the oldest change it
    // carries, "cleared": whether it began with a delete-all, "writes": the keys it wrote or
    // deleted, "values": every key with its value, as the file now holds them}. Without the
    // variable nothing is logged.
    static constexpr const char* kFlushLogVariable = "PINBOUNCE_FLUSH_LOG";

private:
    using Value = prefstore::Value;

    void markDirty(std::string_view key, bool deleted);
    void disableDisk(const std::string& why);
    double now() const;
    void noteChange();
    void logFlush(bool cleared, size_t writes) const;

    prefstore::Values values_;
    // Keys changed since the last flush; true when the key was deleted.
    prefstore::Changes dirty_;
    bool clearedSinceFlush_ = false;
    double lastFlushTime_ = 0;
    uint64_t flushCount_ = 0;
    // A flush failed for a reason that may pass (a lock, a full disk) and was logged; the
    // following failures stay quiet until a flush succeeds again.
    bool retryLogged_ = false;
    std::function<double()> clock_;
    // Game time of the oldest change not yet on disk.
    double pendingSince_ = 0;
    std::string flushLog_;
    std::string path_;
    Access access_ = Access::ReadWrite;
    std::unique_ptr<prefstore::File> file_;
};

}  // namespace pb
