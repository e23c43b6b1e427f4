/*
 * Reads remote values from JSON text or a file and hands them out by type, each with a default
 * from the caller. Text that cannot be parsed, or that holds something other than an object,
 * leaves a config with no loaded values after a warning, so loading reports nothing to its caller.
 * The getters go through find and then test the JSON type themselves: an absent key gives the
 * default silently, an unusable value gives it with a warning. origin_ starts those log lines, to
 * tell which source is meant.
 */
#include "pb/services/RemoteConfig.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pb/core/JsonText.h"
#include "pb/core/Log.h"

namespace pb {

LocalRemoteConfig LocalRemoteConfig::fromJsonText(std::string_view text, std::string_view origin) {
    LocalRemoteConfig config;
    config.origin_ = std::string(origin);
    jsontext::Result parsed = jsontext::parseMembers(text);
    if (!parsed.ok()) {
        log::warn(config.origin_ + ": " + parsed.error + "; every remote value takes its default");
        return config;
    }
    if (!parsed.value.is_object()) {
        log::warn(config.origin_ + ": holds a JSON " + parsed.value.type_name() +
                  ", not an object of remote values; every remote value takes its default");
        return config;
    }
    config.values_ = std::move(parsed.value);
    // These keys are remembered so that find can say why such a value is not used, instead of
    // treating it as absent.
    config.tooDeep_.insert(parsed.deepMembers.begin(), parsed.deepMembers.end());
    return config;
}

LocalRemoteConfig LocalRemoteConfig::fromFile(const std::string& path) {
    namespace fs = std::filesystem;
    // With an error code, status does not throw; a failure other than a missing file falls through
    // to the warning below.
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        log::debug(path + ": no remote config file; every remote value takes its default");
        LocalRemoteConfig config;
        config.origin_ = path;
        return config;
    }
    std::ifstream in;
    // A folder or a pipe at this path is not opened and ends in the warning below.
    if (status.type() == fs::file_type::regular) in.open(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that was never opened still tests as good, so is_open is what tells it from an
    // empty file.
    if (!in.is_open() || in.bad()) {
        log::warn(path +
                  ": cannot read the remote config file; every remote value takes its "
                  "default");
        LocalRemoteConfig config;
        config.origin_ = path;
        return config;
    }
    return fromJsonText(text, path);
}

void LocalRemoteConfig::set(std::string_view key, nlohmann::json value) {
    // The new value replaces the one that was too deep; with the mark left in place, find would go
    // on refusing the key.
    if (auto deep = tooDeep_.find(key); deep != tooDeep_.end()) tooDeep_.erase(deep);
    values_[std::string(key)] = std::move(value);
}

const nlohmann::json* LocalRemoteConfig::find(std::string_view key) const {
    if (tooDeep_.find(key) != tooDeep_.end()) {
        std::string line = origin_ + ": \"";
        line += key;
        line += "\" is nested deeper than " + std::to_string(jsontext::kMaxDepth) +
                " levels; using the default";
        log::warn(line);
        return nullptr;
    }
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

void LocalRemoteConfig::warnWrongType(std::string_view key, const nlohmann::json& value,
                                      std::string_view wanted) const {
    std::string line = origin_ + ": \"";
    line += key;
    line += "\" holds a ";
    line += value.type_name();
    line += " that is not ";
    line += wanted;
    line += "; using the default";
    log::warn(line);
}

float LocalRemoteConfig::getFloat(std::string_view key, float defaultValue) const {
    const auto* v = find(key);
    if (!v) return defaultValue;
    if (v->is_number()) {
        const double d = v->get<double>();
        // The range is tested as a double before narrowing: 1e39 is finite but above FLT_MAX
        // (about 3.4e38), so it gives the default.
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX) return static_cast<float>(d);
    }
    warnWrongType(key, *v, "a float in range");
    return defaultValue;
}

int LocalRemoteConfig::getInt(std::string_view key, int defaultValue) const {
    const auto* v = find(key);
    if (!v) return defaultValue;
    // Unsigned comes first because is_number_integer is true for unsigned values too, and a huge
    // one read as int64 would turn negative. With a 32-bit int, 3000000000 is over the limit and
    // falls to the warning.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(u);
    } else if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
    } else if (v->is_number_float()) {
        // 3.0 counts as the integer 3; 2.5 does not.
        const double d = v->get<double>();
        // The bounds keep the cast defined: 1e10 is whole but does not fit a 32-bit int, so it
        // gives the default.
        if (std::isfinite(d) && d == std::trunc(d) && d >= INT_MIN && d <= INT_MAX) {
            return static_cast<int>(d);
        }
    }
    warnWrongType(key, *v, "an integer in range");
    return defaultValue;
}

bool LocalRemoteConfig::getBool(std::string_view key, bool defaultValue) const {
    const auto* v = find(key);
    if (!v) return defaultValue;
    if (v->is_boolean()) return v->get<bool>();
    // Flags are often served as 0 and 1.
    if (v->is_number_integer()) {
        const auto i = v->get<std::int64_t>();
        if (i == 0 || i == 1) return i == 1;
    }
    warnWrongType(key, *v, "a boolean (or 0 or 1)");
    return defaultValue;
}

std::string LocalRemoteConfig::getString(std::string_view key,
                                         std::string_view defaultValue) const {
    const auto* v = find(key);
    if (!v) return std::string(defaultValue);
    if (v->is_string()) return v->get<std::string>();
    // Structured values come back as compact JSON text for the caller to parse. The replace
    // handler puts a substitute character for invalid UTF-8, where the default handler would
    // throw.
    if (v->is_object() || v->is_array()) {
        return v->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    warnWrongType(key, *v, "a string, an object or an array");
    return std::string(defaultValue);
}

const RemoteConfig& noRemoteValues() {
    // Made on the first call and shared by later ones; with nothing loaded, its getters return the
    // caller's defaults.
    static const LocalRemoteConfig none;
    return none;
}

}  // namespace pb
