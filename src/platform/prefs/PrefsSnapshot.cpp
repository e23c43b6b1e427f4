/*
 * Turns the store's values into one JSON text and back. Encoding builds the object in memory and
 * dumps it. Decoding parses the text, checks the envelope (an object, its version, its values)
 * before touching an entry, then converts entry by entry. Every refusal goes through one helper
 * that empties the output.
 */
#include "platform/prefs/PrefsSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "pb/core/JsonText.h"
#include "pb/core/Log.h"

namespace pb::prefstore {

std::string encodeSnapshot(const Values& values) {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const auto* i = std::get_if<int32_t>(&value)) {
            stored[key] = *i;
        } else {
            stored[key] = std::get<std::string>(value);
        }
    }
    const nlohmann::json snapshot = {{"values", std::move(stored)}, {"version", kSnapshotVersion}};
    // The default error handler would throw on invalid UTF-8. The indent of -1 keeps the text on
    // one line.
    return snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Clearing here drops the entries decoded before the bad one, so a caller never sees half a
// snapshot.
bool fail(Values& values, std::string& why, std::string reason) {
    values.clear();
    why = std::move(reason);
    return false;
}

}  // namespace

bool decodeSnapshot(std::string_view text, Values& values, std::string& why) {
    values.clear();
    const jsontext::Result parsed = jsontext::parse(text);
    if (!parsed.ok()) return fail(values, why, parsed.error);
    const nlohmann::json& snapshot = parsed.value;
    if (!snapshot.is_object()) {
        return fail(values, why,
                    std::string("holds a JSON ") + snapshot.type_name() + ", not a snapshot");
    }
    const auto version = snapshot.find("version");
    // The type is tested before the value is fetched, so "1" or 1.0 is refused as a version.
    if (version == snapshot.end() || !version->is_number_integer() ||
        version->get<int64_t>() != kSnapshotVersion) {
        return fail(values, why, "not a version " + std::to_string(kSnapshotVersion) + " snapshot");
    }
    const auto stored = snapshot.find("values");
    if (stored == snapshot.end() || !stored->is_object()) {
        return fail(values, why, "has no object of values");
    }
    for (const auto& [key, value] : stored->items()) {
        if (value.is_string()) {
            values.emplace(key, Value(std::in_place_type<std::string>, value.get<std::string>()));
            continue;
        }
        const bool whole = value.is_number_integer();
        // An unsigned number is capped at 2^62 before the cast: 18446744073709551615 would
        // otherwise turn into -1 and pass the range check below.
        const int64_t n =
            whole ? (value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(
                                                      value.get<uint64_t>(), uint64_t{1} << 62))
                                                : value.get<int64_t>())
                  : 0;
        // A fraction such as 3.5 leaves n at 0, which is in range, so `whole` has to be tested
        // too.
        if (!whole || n < std::numeric_limits<int32_t>::min() ||
            n > std::numeric_limits<int32_t>::max()) {
            return fail(values, why,
                        "the value of " + log::quote(key) + " is a JSON " + value.type_name() +
                            (whole ? " out of the 32-bit range" : "") +
                            ", neither a 32-bit integer nor a string");
        }
        values.emplace(key, Value(static_cast<int32_t>(n)));
    }
    return true;
}

}  // namespace pb::prefstore
