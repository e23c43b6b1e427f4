#include "pb/prefs/PreferenceStore.h"

#include <algorithm>
#include <string>
#include <utility>

#include "pb/core/Log.h"
#include "platform/prefs/PrefsFile.h"

namespace pb {

namespace {

constexpr const char* kLogPrefix = "preferences: ";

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
    if (file_ && opened.salvaged) {
        for (const auto& entry : values_) dirty_.emplace(entry.first, false);
        flush();
    }
}

PreferenceStore::~PreferenceStore() {
    if (file_) flush();
}

int32_t PreferenceStore::getInt(std::string_view key, int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* v = std::get_if<int32_t>(&it->second);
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
    values_.clear();
    dirty_.clear();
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
    const auto it = dirty_.find(key);
    if (it != dirty_.end()) {
        it->second = deleted;
    } else {
        dirty_.emplace(std::string(key), deleted);
    }
}

void PreferenceStore::tick(double gameTime) {
    if (!hasPendingChanges()) return;
    // Game time that went back (a new session clock) restarts the interval.
    if (gameTime < lastFlushTime_) lastFlushTime_ = gameTime;
    if (gameTime - lastFlushTime_ < kFlushInterval) return;
    lastFlushTime_ = gameTime;
    flush();
}

bool PreferenceStore::hasPendingChanges() const {
    return clearedSinceFlush_ || !dirty_.empty();
}

bool PreferenceStore::persistent() const {
    return file_ != nullptr;
}

bool PreferenceStore::flush() {
    // A store meant to live in memory has nothing to write; one that lost its file cannot.
    if (!file_) return path_.empty();
    if (!hasPendingChanges()) return true;

    std::string why;
    const prefstore::File::Written written = file_->write(clearedSinceFlush_, dirty_, values_, why);
    if (written == prefstore::File::Written::Yes) {
        dirty_.clear();
        clearedSinceFlush_ = false;
        ++flushCount_;
        if (retryLogged_) {
            log::info(kLogPrefix + ("writing " + path_ + " works again"));
            retryLogged_ = false;
        }
        return true;
    }

    if (written == prefstore::File::Written::Never) {
        disableDisk("cannot write " + path_ + " (" + why + ")");
    } else if (!retryLogged_) {
        log::warn(kLogPrefix + ("cannot write " + path_ + " (" + why +
                                "); the changes stay pending and the next flush retries"));
        retryLogged_ = true;
    }
    return false;
}

void PreferenceStore::disableDisk(const std::string& why) {
    log::warn(kLogPrefix + why + "; preferences are kept in memory only");
    file_.reset();
    dirty_.clear();
    clearedSinceFlush_ = false;
}

}  // namespace pb
