// The texts a player can read, by key, in every language the game has, and the language shown
// now. The runtime knows no texts of its own: the game adds its rows at start.
//
// A text may hold numbered places, "{0}" to "{9}", filled from the arguments of get(): the
// pieces a language puts round a number stay that language's. A key the table does not have
// in the current language reads as its text in the fallback language, and a key it does not
// have at all as an empty text; either is said once in the log. Changing the language moves
// version() on and emits languageChanged(): a Text that holds a key reads its new text then.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pb/services/Signal.h"

namespace pb {

class TextTable {
public:
    // Adds the text of `key` in `language`, or replaces it.
    void add(std::string_view key, std::string_view language, std::string_view text);
    bool has(std::string_view key) const;
    bool has(std::string_view key, std::string_view language) const;
    // Every key, sorted.
    std::vector<std::string> keys() const;
    // Every language some row has a text in, sorted.
    std::vector<std::string> languages() const;

    // The language shown; the fallback until one is set.
    const std::string& language() const { return language_.empty() ? fallback_ : language_; }
    void setLanguage(std::string_view code);
    // The language a missing text is taken from ("en" unless the game says otherwise).
    const std::string& fallbackLanguage() const { return fallback_; }
    void setFallbackLanguage(std::string_view code) { fallback_ = code; }

    // The text of `key` in the language shown, its places filled from `args`.
    std::string get(std::string_view key, std::span<const std::string> args = {}) const;
    std::string get(std::string_view key, std::string_view language,
                    std::span<const std::string> args = {}) const;
    // `text` with its places "{0}".."{9}" filled from `args` (a place without an argument
    // reads as nothing).
    static std::string fill(std::string_view text, std::span<const std::string> args);

    // Moves on at every change of the language shown or of a row.
    uint64_t version() const { return version_; }
    // Emitted with the new language after it changed.
    Signal<const std::string&>& languageChanged() { return languageChanged_; }

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> rows_;
    std::string language_;
    std::string fallback_ = "en";
    uint64_t version_ = 1;
    Signal<const std::string&> languageChanged_;
    mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace pb
