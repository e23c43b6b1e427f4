/*
 * Passes preference texts to and from the page's storage through the C functions of the bridge.
 * Texts go in as null-terminated copies and come back as malloc memory, which `takeText` copies
 * and frees.
 */
#include "platform/backends/web/BrowserStorage.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/backends/web/PageBridge.h"

namespace pb::web {

std::optional<std::string> takeText(char* text) {
    if (!text) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
}

BrowserStorage& BrowserStorage::page() {
    static BrowserStorage storage;
    return storage;
}

bool BrowserStorage::inBrowser() const {
    return pb_storage_is_browsers() != 0;
}

// A string_view need not end in a null, so it is copied; the temporary lives until the call
// returns.
std::optional<std::string> BrowserStorage::read(std::string_view name) {
    return takeText(pb_storage_read(std::string(name).c_str()));
}

prefstore::File::Written BrowserStorage::write(std::string_view name, std::string_view text,
                                               std::string& why) {
    // Zero means refused here; only writes that landed reach the counter.
    if (pb_storage_write(std::string(name).c_str(), std::string(text).c_str()) == 0) {
        why = "the browser's storage refused the write (it may be full)";
        return prefstore::File::Written::Retry;
    }
    ++writes_;
    return prefstore::File::Written::Yes;
}

std::vector<std::string> BrowserStorage::names(std::string_view prefix) const {
    std::vector<std::string> out;
    const auto text = takeText(pb_storage_names(std::string(prefix).c_str()));
    if (!text) return out;
    // With exceptions off, malformed text parses to a discarded value, which is no array and so
    // yields an empty list.
    const auto list = nlohmann::json::parse(*text, nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& name : list)
        if (name.is_string()) out.push_back(name.get<std::string>());
    return out;
}

}  // namespace pb::web
