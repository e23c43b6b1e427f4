// The player's settings: sound, music, vibration and the language of the texts. Read from the
// store each time (the store is a map in memory), so a wipe, a reload or another writer is seen
// at once; a value the game did not write (a stray number, an unknown language) reads as the
// default, with one log line.
#pragma once

#include <string>

namespace pb {
class PreferenceStore;
}

class Settings {
public:
    static constexpr const char* kChinese = "zh";
    static constexpr const char* kEnglish = "en";

    static bool soundOn();          // default on
    static bool musicOn();          // default off: the music is quiet background, asked for
    static bool vibrationOn();      // default on
    static std::string language();  // kChinese or kEnglish; default kChinese

    static void setSoundOn(bool on);
    static void setMusicOn(bool on);
    static void setVibrationOn(bool on);
    // False (and nothing written) for a language the game has no texts in. The running
    // engine's texts switch to it at once.
    static bool setLanguage(const std::string& code);
    static bool knownLanguage(const std::string& code);

    // Copies the settings keys present in `from` into `to` (the wipe keeps them).
    static void copyPresent(const pb::PreferenceStore& from, pb::PreferenceStore& to);
};
