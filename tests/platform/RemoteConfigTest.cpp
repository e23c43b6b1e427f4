/*
 * Checks how a local JSON configuration answers typed reads and how many warnings it logs while
 * doing so. Each table-driven test loads a JSON text, then reads keys under a fresh warning
 * counter. The expected rule is the same throughout: an absent key gives the caller's default
 * silently, while a value of an unusable kind gives the default with one warning. Loading has its
 * own warnings, so tests of bad input start counting before the load. Depth tests check that
 * overly nested values cannot get through a read.
 */
#include "pb/services/RemoteConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../support/DeepJson.h"
#include "pb/core/JsonText.h"
#include "pb/core/Log.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// Counts log lines of level Warn or above while it lives. The log has one sink for the whole
// process, and the destructor clears it, so two captures must not overlap. The sink holds this
// object's address, so it must not be copied or moved.
class WarningCapture {
public:
    WarningCapture() {
        log::setSink([this](log::Level level, std::string_view) {
            if (level >= log::Level::Warn) ++count_;
        });
    }
    ~WarningCapture() { log::setSink({}); }
    int count() const { return count_; }

private:
    int count_ = 0;
};

const char* kValues = R"({
    "float": 1.5, "int": 3, "whole float": 3.0, "half": 2.5, "negative": -4,
    "huge int": 3000000000, "huge float": 1e300,
    "true": true, "false": false, "zero": 0, "one": 1, "two": 2,
    "text": "hello", "empty text": "", "null": null,
    "list": [1, "a"], "record": {"b": 1, "a": [true]}
})";

TEST(RemoteConfig, ReadsFloats) {
    const auto config = LocalRemoteConfig::fromJsonText(kValues);
    struct Case {
        const char* key;
        float value;
        int warnings;
    };
    // 3000000000 passes as a float because it is a multiple of 256, the spacing of floats at that
    // size, so exact comparison with 3e9f holds. 1e300 is beyond the float range and gives the
    // default. The default -1 differs from the stored values.
    const Case cases[] = {
        {"float", 1.5f, 0},    {"int", 3.0f, 0},      {"negative", -4.0f, 0},
        {"huge int", 3e9f, 0}, {"missing", -1.0f, 0}, {"huge float", -1.0f, 1},
        {"text", -1.0f, 1},    {"true", -1.0f, 1},    {"null", -1.0f, 1},
        {"record", -1.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        WarningCapture warnings;
        EXPECT_EQ(config.getFloat(c.key, -1.0f), c.value);
        EXPECT_EQ(warnings.count(), c.warnings);
    }
}

TEST(RemoteConfig, ReadsInts) {
    const auto config = LocalRemoteConfig::fromJsonText(kValues);
    struct Case {
        const char* key;
        int value;
        int warnings;
    };
    // A float counts as an int only when it is whole: 3.0 gives 3, but 2.5 is refused rather than
    // rounded. 3000000000 is refused because it exceeds 2147483647, the largest 32-bit int.
    const Case cases[] = {
        {"int", 3, 0},   {"negative", -4, 0}, {"whole float", 3, 0}, {"missing", -1, 0},
        {"half", -1, 1}, {"huge int", -1, 1}, {"huge float", -1, 1}, {"text", -1, 1},
        {"true", -1, 1}, {"list", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        WarningCapture warnings;
        EXPECT_EQ(config.getInt(c.key, -1), c.value);
        EXPECT_EQ(warnings.count(), c.warnings);
    }
}

TEST(RemoteConfig, ReadsBools) {
    const auto config = LocalRemoteConfig::fromJsonText(kValues);
    struct Case {
        const char* key;
        bool defaultValue;
        bool value;
        int warnings;
    };
    // Numbers are accepted as bools only when they are 0 or 1. Where a read should succeed, the
    // default is the opposite of the stored value, so falling back would show.
    const Case cases[] = {
        {"true", false, true, 0}, {"false", true, false, 0},  {"one", false, true, 0},
        {"zero", true, false, 0}, {"missing", true, true, 0}, {"two", false, false, 1},
        {"text", true, true, 1},  {"float", false, false, 1}, {"null", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        WarningCapture warnings;
        EXPECT_EQ(config.getBool(c.key, c.defaultValue), c.value);
        EXPECT_EQ(warnings.count(), c.warnings);
    }
}

TEST(RemoteConfig, ReadsStrings) {
    const auto config = LocalRemoteConfig::fromJsonText(kValues);
    struct Case {
        const char* key;
        const char* value;
        int warnings;
    };
    // Lists and records come back as compact JSON with keys in sorted order, so the record written
    // with "b" first is returned with "a" first. Plain numbers and bools are not turned into text.
    const Case cases[] = {
        {"text", "hello", 0},      {"empty text", "", 0},
        {"list", R"([1,"a"])", 0}, {"record", R"({"a":[true],"b":1})", 0},
        {"missing", "default", 0}, {"int", "default", 1},
        {"true", "default", 1},    {"null", "default", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        WarningCapture warnings;
        EXPECT_EQ(config.getString(c.key, "default"), c.value);
        EXPECT_EQ(warnings.count(), c.warnings);
    }
}

TEST(RemoteConfig, RecordAsTextOrAsObjectGivesTheSameRecord) {
    const nlohmann::json record = {{"balls", 3}, {"ropes", {1.5, 2}}, {"name", "Ünder"}};
    const auto asObject =
        LocalRemoteConfig::fromJsonText(nlohmann::json{{"LevelOptions", record}}.dump());
    const auto asText =
        LocalRemoteConfig::fromJsonText(nlohmann::json{{"LevelOptions", record.dump()}}.dump());
    LocalRemoteConfig set;
    set.set("LevelOptions", record);

    const LocalRemoteConfig* configs[] = {&asObject, &asText, &set};
    for (const auto* config : configs) {
        const auto text = config->getString("LevelOptions", "");
        // With exceptions turned off, text that cannot be parsed becomes a discarded value, which
        // does not equal the record, so the check fails instead of the test throwing.
        const auto parsed = nlohmann::json::parse(text, nullptr, false);
        EXPECT_EQ(parsed, record) << text;
    }
}

TEST(RemoteConfig, BadTextOrFileGivesDefaults) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto dir = fs::temp_directory_path() / ("pinbounce_remote_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "a folder");
    struct Case {
        const char* name;
        std::optional<std::string> content;  // nullopt: the path named is not written
        const char* file;
        int warnings;
    };
    const Case cases[] = {
        {"missing file", std::nullopt, "absent.json", 0},
        {"folder", std::nullopt, "a folder", 1},
        {"malformed", R"({"int": 3,)", "malformed.json", 1},
        {"empty", "", "empty.json", 1},
        {"array", "[1, 2]", "array.json", 1},
        {"number", "42", "number.json", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.file;
        if (c.content) std::ofstream(path) << *c.content;
        // Counting starts after the file is written and before it is loaded, so the load's own
        // warning is included.
        WarningCapture warnings;
        const auto config = LocalRemoteConfig::fromFile(path.string());
        EXPECT_EQ(warnings.count(), c.warnings);
        EXPECT_EQ(config.getInt("int", -1), -1);
        EXPECT_EQ(warnings.count(), c.warnings);  // absent keys stay silent
    }

    std::ofstream(dir / "good.json") << R"({"int": 3, "text": "hi"})";
    const auto good = LocalRemoteConfig::fromFile((dir / "good.json").string());
    EXPECT_EQ(good.getInt("int", -1), 3);
    EXPECT_EQ(good.getString("text", ""), "hi");
    fs::remove_all(dir);
}

// Nesting is bounded when the file is read, so that no value the game is handed can make its
// writer or a walker recurse without end. The file's own object is the first level.
TEST(RemoteConfig, AValueNestedTooDeeplyTakesItsDefaultWithOneLineAtEachRead) {
    // The file's object takes one level, so kMaxDepth - 1 arrays inside it reach exactly the bound
    // and must still be readable. "Record" goes past it: the file, the record and kMaxDepth arrays
    // make kMaxDepth + 2 levels.
    const std::string atTheBound = pbtest::nestedArrays(jsontext::kMaxDepth - 1, "1");
    const std::string text = R"({"LevelOptions": )" + pbtest::nestedArrays(100000) +
                             R"(, "Record": {"a": )" + pbtest::nestedArrays(jsontext::kMaxDepth) +
                             R"(}, "Edge": )" + atTheBound + R"(, "int": 3})";
    const auto config = LocalRemoteConfig::fromJsonText(text);
    for (const char* deep : {"LevelOptions", "Record"}) {
        SCOPED_TRACE(deep);
        WarningCapture warnings;
        EXPECT_EQ(config.getString(deep, "default"), "default");
        EXPECT_EQ(warnings.count(), 1);
        // The count is cumulative: a second read of the same key, through another type, warns
        // again and brings it from 1 to 2.
        EXPECT_EQ(config.getInt(deep, -1), -1);
        EXPECT_EQ(warnings.count(), 2);
    }
    WarningCapture warnings;
    EXPECT_EQ(config.getString("Edge", ""), atTheBound);
    EXPECT_EQ(config.getInt("int", -1), 3);
    EXPECT_EQ(warnings.count(), 0);
}

// A text that is too deep as a whole (not inside one value) gives every default.
TEST(RemoteConfig, AFileNestedTooDeeplyAsAWholeGivesEveryDefaultWithOneLine) {
    // The capture must exist before the parse, because the single warning comes from loading. The
    // read afterwards finds no key and adds none.
    WarningCapture warnings;
    const auto config = LocalRemoteConfig::fromJsonText(pbtest::nestedArrays(100000));
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_EQ(config.getString("LevelOptions", "d"), "d");
    EXPECT_EQ(warnings.count(), 1);
}

TEST(RemoteConfig, EmptyConfigGivesDefaults) {
    const LocalRemoteConfig config;
    WarningCapture warnings;
    EXPECT_EQ(config.getFloat("x", 0.25f), 0.25f);
    EXPECT_EQ(config.getInt("x", 7), 7);
    EXPECT_TRUE(config.getBool("x", true));
    EXPECT_EQ(config.getString("x", "d"), "d");
    EXPECT_EQ(warnings.count(), 0);
}

}  // namespace
}  // namespace pb
