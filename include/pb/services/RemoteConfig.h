// Remote configuration: typed reads by key with a caller-given default.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pb {

class RemoteConfig {
public:
    virtual ~RemoteConfig() = default;
    virtual float getFloat(std::string_view key, float defaultValue) const = 0;
    virtual int getInt(std::string_view key, int defaultValue) const = 0;
    virtual bool getBool(std::string_view key, bool defaultValue) const = 0;
    // Raw text; a record given as a JSON object comes back as its JSON text.
    virtual std::string getString(std::string_view key, std::string_view defaultValue) const = 0;
};

// A configuration with no values: every read gives its default.
const RemoteConfig& noRemoteValues();

// Values from one JSON object mapping each remote key to its value. A record key such as
// "LevelOptions" takes either the record's JSON text as a string or the record itself. A value
// of the wrong type, or one nested deeper than jsontext::kMaxDepth levels, logs one line at each
// read and the default applies; a malformed file logs one line and every default applies.
class LocalRemoteConfig final : public RemoteConfig {
public:
    LocalRemoteConfig() = default;  // no values: every read gives its default
    // `origin` names the source in log lines (the file path, for one).
    static LocalRemoteConfig fromJsonText(std::string_view text,
                                          std::string_view origin = "remote config");
    // A missing file is not an error (no values); an unreadable or malformed one logs.
    static LocalRemoteConfig fromFile(const std::string& path);
    // Tests set values directly.
    void set(std::string_view key, nlohmann::json value);  // trusted: not depth-checked

    // getFloat takes any JSON number; getInt takes integers and floats with a whole value;
    // getBool takes booleans and the integers 0 and 1; getString takes strings, and objects
    // and arrays as their compact JSON text. An absent key gives the default silently.
    float getFloat(std::string_view key, float defaultValue) const override;
    int getInt(std::string_view key, int defaultValue) const override;
    bool getBool(std::string_view key, bool defaultValue) const override;
    std::string getString(std::string_view key, std::string_view defaultValue) const override;

private:
    // The value under `key`, or null: absent, or (with one log line) nested too deeply.
    const nlohmann::json* find(std::string_view key) const;
    void warnWrongType(std::string_view key, const nlohmann::json& value,
                       std::string_view wanted) const;

    nlohmann::json values_ = nlohmann::json::object();
    std::set<std::string, std::less<>> tooDeep_;  // keys whose values nest too deeply
    std::string origin_ = "remote config";
};

}  // namespace pb
