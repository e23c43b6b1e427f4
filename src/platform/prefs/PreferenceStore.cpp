/*
 * Keeps integer and string preferences in memory and writes the changes to a file in batches.
 * Reads see only the in-memory values; a change updates them at once and records its key as
 * pending, with a flag for deletion. A flush hands the pending keys and the values to the file,
 * and forgets the pending ones only once the write succeeds. Without a file, or after a write
 * failure that is final, the store carries on in memory and tracks no pending changes.
 */
#include "pb/prefs/PreferenceStore.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "pb/core/Log.h"
#include "platform/prefs/PrefsFile.h"

namespace pb {

namespace {

constexpr const char* kLogPrefix = "preferences: ";
// Game time is a sum of frame steps and drifts by rounding: sixty steps of 1/60 s can come to a
// hair under one second. An interval that short of its length by less than this has passed, as
// the engine's own fixed steps count it.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(std::string path, Access access)
    : path_(std::move(path)), access_(access) {
    if (path_.empty()) {
        log::warn(std::string(kLogPrefix) + "no file given; preferences are kept in memory only");
        return;
    }
    prefstore::Opened opened = prefstore::openPrefsFile(path_, access_, values_);
    file_ = std::move(opened.file);
    if (const char* log = std::getenv(kFlushLogVariable); log && *log && file_) flushLog_ = log;
    if (file_ && opened.salvaged) {
        // Salvaged values are all marked as written, not deleted, so the flush that follows puts
        // the whole set back on disk at once.
        for (const auto& entry : values_) dirty_.emplace(entry.first, false);
        flush();
    }
}

PreferenceStore::~PreferenceStore() {
    // Changes made since the last tick that flushed would otherwise be lost.
    if (file_) flush();
}

int32_t PreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<int32_t>(&it->second);
    // A key holding a string gives the default too; nothing is converted between types.
    return v ? *v : defaultValue;
}

std::string PreferenceStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(defaultValue);
}

bool PreferenceStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PreferenceStore::setInt(std::string_view key, int32_t value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(value));
    } else {
        // Storing the same integer again is no change and causes no write. A string under this key
        // is replaced, even one that spells the same number.
        if (const auto* v = std::get_if<int32_t>(&it->second); v && *v == value) return;
        it->second = value;
    }
    markDirty(key, false);
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    const auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), Value(std::in_place_type<std::string>, value));
    } else if (auto* v = std::get_if<std::string>(&it->second)) {
        if (*v == value) return;
        v->assign(value);
    } else {
        it->second.emplace<std::string>(value);
    }
    markDirty(key, false);
}

void PreferenceStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    markDirty(key, true);
}

void PreferenceStore::deleteAll() {
    // Nothing in memory and nothing pending: the file holds nothing the game can read either.
    if (values_.empty() && dirty_.empty()) return;
    // Has to run before the lines below alter the pending state, since it records the time only
    // when nothing was pending yet.
    if (file_) noteChange();
    values_.clear();
    dirty_.clear();
    // The clear stands for all earlier changes, so their entries can go. Setting a, deleting all
    // and then setting b leaves the clear flag and b alone to write.
    if (file_) clearedSinceFlush_ = true;
}

size_t PreferenceStore::size() const {
    return values_.size();
}

std::vector<std::string> PreferenceStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& entry : values_) out.push_back(entry.first);
    std::sort(out.begin(), out.end());
    return out;
}

void PreferenceStore::markDirty(std::string_view key, bool deleted) {
    // Without a file there is nothing to write later.
    if (!file_) return;
    noteChange();
    const auto it = dirty_.find(key);
    // Each key has one entry and the latest change wins: a set followed by a delete leaves just
    // the delete.
    if (it != dirty_.end()) {
        it->second = deleted;
    } else {
        dirty_.emplace(std::string(key), deleted);
    }
}

// Flushes pending changes at most once per interval of game time. The time is not moved while
// nothing is pending, so the first change after a long quiet spell goes out at the next tick.
void PreferenceStore::tick(double gameTime) {
    if (!hasPendingChanges()) return;
    // Game time that went back (a new session clock) restarts the interval.
    if (gameTime < lastFlushTime_) lastFlushTime_ = gameTime;
    if (gameTime - lastFlushTime_ + kTimeEpsilon < kFlushInterval) return;
    // Moved before the write and whatever its result, so a failed flush is retried after a full
    // interval and not on every tick.
    lastFlushTime_ = gameTime;
    flush();
}

bool PreferenceStore::hasPendingChanges() const {
    return clearedSinceFlush_ || !dirty_.empty();
}

bool PreferenceStore::persistent() const {
    return file_ != nullptr;
}

// Returns true when nothing is left to write, which includes a store created without a path. After
// a failure that can be retried, the pending changes stay as they were.
bool PreferenceStore::flush() {
    // A store meant to live in memory has nothing to write; one that lost its file cannot.
    if (!file_) return path_.empty();
    if (!hasPendingChanges()) return true;

    std::string why;
    // For the flush log: the keys written or deleted (a delete after a delete-all writes none).
    size_t writes = 0;
    // With a delete of a and a set of b pending, this counts 2, or 1 if everything was cleared
    // first.
    for (const auto& [key, deleted] : dirty_) writes += deleted && clearedSinceFlush_ ? 0 : 1;
    // Copied because a successful write resets the flag before the log line is made.
    const bool cleared = clearedSinceFlush_;
    const prefstore::File::Written written = file_->write(clearedSinceFlush_, dirty_, values_, why);
    if (written == prefstore::File::Written::Yes) {
        dirty_.clear();
        clearedSinceFlush_ = false;
        ++flushCount_;
        if (!flushLog_.empty()) logFlush(cleared, writes);
        if (retryLogged_) {
            log::info(kLogPrefix + ("writing " + path_ + " works again"));
            retryLogged_ = false;
        }
        return true;
    }

    if (written == prefstore::File::Written::Never) {
        disableDisk("cannot write " + path_ + " (" + why + ")");
    } else if (!retryLogged_) {
        // Warned once per run of failures; the next success reports the recovery and arms the
        // warning again.
        log::warn(kLogPrefix + ("cannot write " + path_ + " (" + why +
                                "); the changes stay pending and the next flush retries"));
        retryLogged_ = true;
    }
    return false;
}

void PreferenceStore::setClock(std::function<double()> gameTime) {
    clock_ = std::move(gameTime);
}

double PreferenceStore::now() const {
    return clock_ ? clock_() : 0.0;
}

void PreferenceStore::noteChange() {
    // Keeps the time of the oldest unwritten change, so it must be called before the change is
    // recorded. Later changes in the same batch leave it alone.
    if (!hasPendingChanges()) pendingSince_ = now();
}

// Appends one JSON line per successful flush, holding all the values in memory and not just those
// written. Sorted keys in an ordered object give the same values the same text each time.
void PreferenceStore::logFlush(bool cleared, size_t writes) const {
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const std::string& key : keys()) {
        const Value& value = values_.find(key)->second;
        if (const auto* i = std::get_if<int32_t>(&value))
            values[key] = *i;
        else
            values[key] = std::get<std::string>(value);
    }
    nlohmann::ordered_json line;
    line["flush"] = flushCount_;
    line["time"] = now();
    line["since"] = pendingSince_;
    line["cleared"] = cleared;
    line["writes"] = writes;
    line["values"] = std::move(values);
    std::ofstream out(flushLog_, std::ios::app | std::ios::binary);
    // Strings may hold bytes that are not valid UTF-8; the replace handler substitutes them where
    // dump would otherwise throw.
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}

void PreferenceStore::disableDisk(const std::string& why) {
    log::warn(kLogPrefix + why + "; preferences are kept in memory only");
    // Dropping the file stops further tracking, and clearing the pending state makes tick return
    // early. The path stays set, so later flushes report false.
    file_.reset();
    dirty_.clear();
    clearedSinceFlush_ = false;
}

}  // namespace pb
