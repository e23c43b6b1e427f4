// The desktop store's SQLite file: any bytes as prefs.db, read as `pinbounce prefs` reads it
// (read-only: it must change and create nothing) and then opened as the game opens it (a file
// that is not a readable store is moved aside and a fresh one started). Either way the store
// then keeps what it is given and writes it to a file that reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "pb/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "pinbounce-fuzz-prefs-XXXXXX").string();
        fuzz::check(mkdtemp(pattern.data()) != nullptr, "a temporary folder");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(folder(), ec);
        });
        return fs::path(pattern);
    }();
    return made;
}

std::set<std::string> names() {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder()))
        found.insert(entry.path().filename());
    return found;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void clearFolder() {
    for (const auto& entry : fs::directory_iterator(folder())) fs::remove_all(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    clearFolder();
    const fs::path file = folder() / "prefs.db";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        fuzz::check(static_cast<bool>(out), "the file written");
    }

    std::set<std::string> keys;
    {
        pb::PreferenceStore reader(file.string(), pb::PreferenceStore::Access::ReadOnly);
        for (const std::string& key : reader.keys()) {
            keys.insert(key);
            reader.getInt(key);
            reader.getString(key);
        }
        reader.setInt("FuzzKey", 1);
        fuzz::check(!reader.persistent(), "a read-only store writes nothing");
    }
    fuzz::check(names() == std::set<std::string>{"prefs.db"}, "reading creates nothing beside it");
    fuzz::check(contents(file) == bytes, "reading leaves the file as it was");

    {
        pb::PreferenceStore store(file.string());
        store.getInt("SceneSaved", 1);
        store.setInt("SceneSaved", 7);
        store.setString("key_versionCorvid", "fuzz");
        fuzz::check(store.flush(), "a fresh or readable store in a writable folder flushes");
    }
    {
        pb::PreferenceStore again(file.string(), pb::PreferenceStore::Access::ReadOnly);
        fuzz::check(again.getInt("SceneSaved", 0) == 7, "the flushed number reads back");
        fuzz::check(again.getString("key_versionCorvid") == "fuzz", "the flushed text reads back");
    }
    return 0;
}
