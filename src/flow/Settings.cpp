/*
 * Reads and writes the player's settings straight through the preference store, keeping no copy,
 * so a change shows at the next read. Absent or invalid values give way to defaults without being
 * overwritten.
 */
#include "flow/Settings.h"

#include <array>

#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Services.h"
#include "pb/ui/TextTable.h"

namespace {

bool readFlag(const char* key, bool fallback) {
    const pb::PreferenceStore& prefs = pb::prefs();
    if (!prefs.hasKey(key)) return fallback;
    const int32_t v = prefs.getInt(key, fallback ? 1 : 0);
    if (v == 0 || v == 1) return v == 1;
    // All flag settings share this marker: after one bad value is logged, a bad value under
    // another key falls back silently.
    static bool logged = false;  // once: the settings are read every frame
    if (!logged)
        pb::log::warn("settings: " + std::string(key) + " holds " + std::to_string(v) +
                      ", not 0 or 1; the default applies");
    logged = true;
    return fallback;
}

}  // namespace

bool Settings::soundOn() {
    return readFlag(keys::kSoundOn, true);
}
bool Settings::musicOn() {
    // Music is the one flag that starts switched off.
    return readFlag(keys::kMusicOn, false);
}
bool Settings::vibrationOn() {
    return readFlag(keys::kVibrationOn, true);
}

std::string Settings::language() {
    const pb::PreferenceStore& prefs = pb::prefs();
    if (!prefs.hasKey(keys::kLanguage)) return kChinese;
    std::string code = prefs.getString(keys::kLanguage, kChinese);
    if (knownLanguage(code)) return code;
    static bool logged = false;
    if (!logged)
        pb::log::warn("settings: unknown language " + pb::log::quote(code) +
                      "; the texts stay in Chinese");
    logged = true;
    return kChinese;
}

void Settings::setSoundOn(bool on) {
    pb::prefs().setInt(keys::kSoundOn, on ? 1 : 0);
}
void Settings::setMusicOn(bool on) {
    pb::prefs().setInt(keys::kMusicOn, on ? 1 : 0);
}
void Settings::setVibrationOn(bool on) {
    pb::prefs().setInt(keys::kVibrationOn, on ? 1 : 0);
}

bool Settings::knownLanguage(const std::string& code) {
    return code == kChinese || code == kEnglish;
}

bool Settings::setLanguage(const std::string& code) {
    // An unknown code leaves both the store and the shown texts unchanged.
    if (!knownLanguage(code)) return false;
    // Stored even when no engine is running, so language() returns it later.
    pb::prefs().setString(keys::kLanguage, code);
    // Every text shown takes the new language at once.
    if (pb::Engine* running = pb::Engine::current()) running->texts().setLanguage(code);
    return true;
}

// Copies only keys that exist, so an untouched setting stays absent in `to` and goes on following
// its default. Values are copied unchecked; the readers judge them.
void Settings::copyPresent(const pb::PreferenceStore& from, pb::PreferenceStore& to) {
    for (const char* key : {keys::kSoundOn, keys::kMusicOn, keys::kVibrationOn}) {
        if (from.hasKey(key)) to.setInt(key, from.getInt(key, 0));
    }
    if (from.hasKey(keys::kLanguage))
        to.setString(keys::kLanguage, from.getString(keys::kLanguage, kChinese));
}
