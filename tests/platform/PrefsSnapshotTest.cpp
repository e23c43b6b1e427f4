// The preference store as one snapshot text (the web's browser storage keeps it so): its
// format, and the snapshot file's handling of a damaged snapshot, over a storage in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/prefs/PrefsSnapshot.h"
#include "platform/prefs/SnapshotPrefsFile.h"

namespace pb::prefstore {
namespace {

// Names to texts, each replaced whole; it can be told to refuse writes.
class MemoryStorage final : public SnapshotStorage {
public:
    // A missing name gives nullopt, which differs from a stored empty text. The map's default
    // ordering cannot look up a string_view, so the name is copied into a string first.
    std::optional<std::string> read(std::string_view name) override {
        const auto it = texts.find(std::string(name));
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    // A refusal returns before texts or writes is touched, so a test can tell a refused write from
    // one that changed something.
    File::Written write(std::string_view name, std::string_view text, std::string& why) override {
        if (refuse) {
            why = "refused";
            return File::Written::Retry;
        }
        texts[std::string(name)] = std::string(text);
        ++writes;
        return File::Written::Yes;
    }
    std::map<std::string, std::string> texts;
    // Counts accepted writes; refused ones leave it as it was.
    int writes = 0;
    bool refuse = false;
};

constexpr const char* kName = "pinbounce:/data/prefs.db";
// 2026-12-25 07:40:00 UTC.
constexpr std::time_t kNow = 1798184400;

// Values chosen for the edges of the format: both ends of the 32-bit range, an empty text, and
// characters that JSON has to escape.
Values someValues() {
    Values v;
    v.emplace("SceneSaved", Value(int32_t{3}));
    v.emplace("Money", Value(std::numeric_limits<int32_t>::max()));
    v.emplace("Lowest", Value(std::numeric_limits<int32_t>::min()));
    v.emplace("key_versionCorvid", Value(std::string()));
    // The digits exceed the 32-bit range and must come back as text, not as a number.
    v.emplace("totalMoneySTR", Value(std::string("12345678901234")));
    // The key holds quotes and a newline. The value holds UTF-8 bytes of two Chinese characters, a
    // backslash, a quote and a control character, which JSON allows inside a string just in
    // escaped form.
    v.emplace("Quoted \"key\"\n", Value(std::string("\xE4\xB8\xAD\xE6\x96\x87 \\ \" \x01")));
    return v;
}

TEST(PrefsSnapshot, AStoreReadsBackAsItWasWritten) {
    // The empty store goes through the same round trip, so it must encode to something the decoder
    // accepts.
    for (const Values& original : {Values{}, someValues()}) {
        Values read;
        std::string why;
        ASSERT_TRUE(decodeSnapshot(encodeSnapshot(original), read, why)) << why;
        EXPECT_EQ(read, original);
    }
}

TEST(PrefsSnapshot, IsOneJsonObjectWithSortedKeys) {
    Values v;
    v.emplace("Money", Value(int32_t{500}));
    v.emplace("key_versionCorvid", Value(std::string()));
    v.emplace("Lvl1BallCount", Value(int32_t{1}));
    // Keys sort by byte, so capitals come before small letters: "Lvl1BallCount", "Money",
    // "key_versionCorvid". At the top level "values" precedes "version" because 'a' sorts before
    // 'e'.
    EXPECT_EQ(encodeSnapshot(v),
              R"({"values":{"Lvl1BallCount":1,"Money":500,"key_versionCorvid":""},"version":1})");
}

struct DamagedCase {
    const char* name;
    std::string text;
};

// Builds well-formed JSON whose one value is an array nested depth levels deep: nested(2) gives
// {"version":1,"values":{"k":[[]]}}.
std::string nested(int depth) {
    return R"({"version":1,"values":{"k":)" + std::string(depth, '[') + std::string(depth, ']') +
           "}}";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamagedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedSnapshot : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSnapshot, IsRefusedWithAReasonAndReadsAsNothing) {
    Values values;
    // An entry put in beforehand shows that a failed decode empties the output rather than leaving
    // old values in it.
    values.emplace("stale", Value(int32_t{1}));
    std::string why;
    EXPECT_FALSE(decodeSnapshot(GetParam().text, values, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(values.empty());
}

// The lambda makes each case's name the test's suffix, so names must be unique and free of spaces
// and punctuation. The range cases lie one step outside int32: 2147483648 is the maximum plus one,
// -2147483649 the minimum minus one. 18446744073709551615 does not fit a signed 64-bit integer
// either; forced into one it would wrap to -1 and pass a range check.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedSnapshot,
    ::testing::Values(
        DamagedCase{"Empty", ""}, DamagedCase{"CutShort", R"({"version":1,"values":{"Money":5)"},
        DamagedCase{"NotAnObject", "[1,2]"}, DamagedCase{"NoVersion", R"({"values":{}})"},
        DamagedCase{"OtherVersion", R"({"version":2,"values":{}})"},
        DamagedCase{"VersionAsText", R"({"version":"1","values":{}})"},
        DamagedCase{"NoValues", R"({"version":1})"},
        DamagedCase{"ValuesNotAnObject", R"({"version":1,"values":[]})"},
        DamagedCase{"FractionalNumber", R"({"version":1,"values":{"Money":1.5}})"},
        DamagedCase{"Boolean", R"({"version":1,"values":{"Tutorial":true}})"},
        DamagedCase{"Null", R"({"version":1,"values":{"Tutorial":null}})"},
        DamagedCase{"Object", R"({"version":1,"values":{"Tutorial":{}}})"},
        DamagedCase{"AboveTheIntRange", R"({"version":1,"values":{"Money":2147483648}})"},
        DamagedCase{"BelowTheIntRange", R"({"version":1,"values":{"Money":-2147483649}})"},
        DamagedCase{"HugeUnsigned", R"({"version":1,"values":{"Money":18446744073709551615}})"},
        DamagedCase{"NestedTooDeeply", nested(200)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnapshotPrefsFile, EveryFlushReplacesTheWholeSnapshotInOneWrite) {
    MemoryStorage storage;
    Values values;
    Opened opened =
        SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadWrite, values, kNow);
    ASSERT_TRUE(opened.file);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(storage.writes, 0);  // nothing stored, nothing written at opening

    // The level-completion wipe: a delete-all and the keys written back after it.
    Values after;
    after.emplace("SceneSaved", Value(int32_t{2}));
    after.emplace("Money", Value(int32_t{2000}));
    // The flag is true for Rope0, the one key here that is absent from after.
    Changes changes{{"SceneSaved", false}, {"Money", false}, {"Rope0", true}};
    std::string why;
    EXPECT_EQ(opened.file->write(true, changes, after, why), File::Written::Yes);
    EXPECT_EQ(storage.writes, 1);
    // The stored text matches the encoding of the full value set, not of the list of changes.
    EXPECT_EQ(storage.texts.at(kName), encodeSnapshot(after));

    Values reread;
    // The returned file is dropped, since the values arrive through the reference argument.
    SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadOnly, reread, kNow);
    EXPECT_EQ(reread, after);
}

TEST(SnapshotPrefsFile, ARefusedWriteIsRetriedLater) {
    MemoryStorage storage;
    Values values;
    Opened opened =
        SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadWrite, values, kNow);
    storage.refuse = true;
    std::string why;
    values.emplace("Money", Value(int32_t{7}));
    // Both the Retry result and the storage's reason must reach the caller unchanged.
    EXPECT_EQ(opened.file->write(false, {{"Money", false}}, values, why), File::Written::Retry);
    EXPECT_EQ(why, "refused");
    EXPECT_FALSE(storage.texts.count(kName));
}

TEST(SnapshotPrefsFile, ADamagedSnapshotIsKeptAsideAndTheStoreStartsFresh) {
    MemoryStorage storage;
    const std::string damaged = R"({"version":1,"values":{"Money":"lots",)";
    // The text breaks off after a comma with both objects still open, so it cannot be parsed.
    storage.texts[kName] = damaged;
    // A damaged snapshot kept aside earlier in the same second keeps its name.
    const std::string earlier = std::string(kName) + ".corrupt-20261225T074000Z";
    // With this name taken, the damaged text has to go to the same name with "-2" added.
    storage.texts[earlier] = "older";

    pbtest::CaptureLog log;
    Values values;
    values.emplace("stale", Value(int32_t{1}));
    Opened opened =
        SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadWrite, values, kNow);
    ASSERT_TRUE(opened.file);
    EXPECT_TRUE(values.empty());
    // An ASSERT, because the checks below index lines[0].
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("is not a readable snapshot"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(earlier + "-2"), std::string::npos) << log.lines[0];
    EXPECT_EQ(storage.texts.at(earlier + "-2"), damaged);
    EXPECT_EQ(storage.texts.at(earlier), "older");
    // Unlike opening with nothing stored, which writes nothing, recovery stores an empty snapshot
    // at once.
    EXPECT_EQ(storage.texts.at(kName), encodeSnapshot({}));

    // Opened again, the fresh store is read without a word.
    log.lines.clear();
    SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadWrite, values, kNow);
    EXPECT_TRUE(log.lines.empty());
    // The three are the fresh store, the older kept copy and the new "-2" copy; opening again adds
    // none.
    EXPECT_EQ(storage.texts.size(), 3u);
}

TEST(SnapshotPrefsFile, ADamagedSnapshotThatCannotBeKeptAsideIsNeverWrittenOver) {
    MemoryStorage storage;
    // Put straight into the map, since write() would refuse it once refuse is set.
    storage.texts[kName] = "not json";
    storage.refuse = true;
    pbtest::CaptureLog log;
    Values values;
    Opened opened =
        SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadWrite, values, kNow);
    EXPECT_FALSE(opened.file);  // the store goes on in memory
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(storage.texts.at(kName), "not json");
    EXPECT_EQ(storage.texts.size(), 1u);
}

TEST(SnapshotPrefsFile, ReadingOnlyLeavesADamagedSnapshotWhereItIs) {
    MemoryStorage storage;
    // Valid JSON, but an array where the format needs an object, so it counts as damaged.
    storage.texts[kName] = "[]";
    pbtest::CaptureLog log;
    Values values;
    Opened opened =
        SnapshotPrefsFile::open(storage, kName, PreferenceStore::Access::ReadOnly, values, kNow);
    EXPECT_FALSE(opened.file);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(log.lines.size(), 1u);
    // The storage would accept a write here, so a count of zero means that opening attempted none.
    EXPECT_EQ(storage.writes, 0);
    EXPECT_EQ(storage.texts.size(), 1u);
}

}  // namespace
}  // namespace pb::prefstore
