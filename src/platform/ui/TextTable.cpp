/*
 * Stores texts by key and then by language, and fills in their numbered placeholders. Adding a
 * text or changing the language raises the version, which lets Text notice that its resolved
 * string is stale. A lookup tries the language asked for, then the fallback language, and
 * otherwise gives an empty string.
 */
#include "pb/ui/TextTable.h"

#include <set>

#include "pb/core/Log.h"

namespace pb {

void TextTable::add(std::string_view key, std::string_view language, std::string_view text) {
    auto row = rows_.find(key);
    if (row == rows_.end()) row = rows_.emplace(std::string(key), decltype(row->second){}).first;
    // Replaces an earlier text for the same key and language; the row's other languages stay.
    row->second.insert_or_assign(std::string(language), std::string(text));
    ++version_;
}

bool TextTable::has(std::string_view key) const {
    return rows_.find(key) != rows_.end();
}

bool TextTable::has(std::string_view key, std::string_view language) const {
    auto row = rows_.find(key);
    return row != rows_.end() && row->second.find(language) != row->second.end();
}

std::vector<std::string> TextTable::keys() const {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const auto& [key, texts] : rows_) out.push_back(key);
    return out;
}

std::vector<std::string> TextTable::languages() const {
    std::set<std::string> found;
    for (const auto& [key, texts] : rows_)
        for (const auto& [language, text] : texts) found.insert(language);
    return {found.begin(), found.end()};
}

void TextTable::setLanguage(std::string_view code) {
    if (code == language()) return;
    language_ = code;
    // Raised before the signal, so a listener that resolves its text at once already sees a new
    // version.
    ++version_;
    languageChanged_.emit(language_);
}

std::string TextTable::get(std::string_view key, std::span<const std::string> args) const {
    return get(key, language(), args);
}

std::string TextTable::get(std::string_view key, std::string_view language,
                           std::span<const std::string> args) const {
    auto row = rows_.find(key);
    if (row != rows_.end()) {
        if (auto t = row->second.find(language); t != row->second.end())
            return fill(t->second, args);
    }
    // The line break keeps pairs apart that would otherwise join to the same string, such as "ab"
    // with "c" and "a" with "bc".
    const std::string report = std::string(key) + "\n" + std::string(language);
    // insert() reports true only for a new pair, so repeated lookups of the same missing text warn
    // once.
    if (reported_.insert(report).second)
        log::warn("no text " + log::quote(key) + " in language " + log::quote(language) +
                  (row != rows_.end() ? "; shown in " + fallback_ : "; shown empty"));
    if (row != rows_.end())
        if (auto t = row->second.find(fallback_); t != row->second.end())
            return fill(t->second, args);
    return {};
}

std::string TextTable::fill(std::string_view text, std::span<const std::string> args) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a single digit between braces counts as a placeholder; "{10}" and lone braces are
        // copied as they are.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            const size_t n = static_cast<size_t>(text[i + 1] - '0');
            // An argument that was not given leaves nothing behind: "{0} of {1}" with only "3"
            // becomes "3 of ". Inserted arguments are not scanned for placeholders themselves.
            if (n < args.size()) out += args[n];
            // Skips two characters; the loop's own step skips the third.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace pb
