// The web's store snapshot: any text as the stored snapshot, opened as the web's store opens
// it (a damaged one is kept aside and a fresh store started). A text that reads gives values
// that write back out to a snapshot that reads as the same values; one that does not gives no
// values and one short reason.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "platform/prefs/PrefsSnapshot.h"
#include "platform/prefs/SnapshotPrefsFile.h"

namespace {

using namespace pb::prefstore;

// The browser's storage, in memory.
class MemoryStorage final : public SnapshotStorage {
public:
    std::map<std::string, std::string, std::less<>> texts;
    std::optional<std::string> read(std::string_view name) override {
        auto it = texts.find(name);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    File::Written write(std::string_view name, std::string_view text, std::string&) override {
        texts[std::string(name)] = std::string(text);
        return File::Written::Yes;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    const std::string_view text = fuzz::text(data, size);
    Values values;
    std::string why;
    const bool read = decodeSnapshot(text, values, why);
    if (!read) {
        fuzz::check(values.empty(), "a snapshot that does not read gives no values");
        fuzz::check(
            !why.empty() && why.size() <= fuzz::kLongestLine && why.find('\n') == std::string::npos,
            "a snapshot that does not read says why in one short clause");
    } else {
        Values again;
        std::string whyAgain;
        fuzz::check(decodeSnapshot(encodeSnapshot(values), again, whyAgain),
                    "the values written out read back");
        fuzz::check(again == values, "the values written out read back the same");
    }

    MemoryStorage storage;
    storage.texts["prefs"] = std::string(text);
    Values opened;
    const Opened file = SnapshotPrefsFile::open(storage, "prefs",
                                                pb::PreferenceStore::Access::ReadWrite, opened, 0);
    fuzz::check(file.file != nullptr, "the store opens on a storage that takes every write");
    fuzz::check(read ? opened == values : opened.empty(),
                "the store holds what the snapshot holds, or starts empty");
    fuzz::check(read ? storage.texts.size() == 1 : storage.texts.size() == 2,
                "a damaged snapshot is kept aside once");
    if (!read) {
        fuzz::check(storage.texts.begin()->second == encodeSnapshot({}), "a fresh store");
        fuzz::check(std::next(storage.texts.begin())->second == text,
                    "the damaged one kept as it was");
    }
    return 0;
}
