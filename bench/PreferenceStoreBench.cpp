/*
 * Times two paths of the preference store on a real file: rewriting an int with the value it
 * already holds, and flushing a batch of changed ints. Each benchmark builds its store inside its
 * own temporary folder and reports an error instead of a timing when its setup or result check
 * fails.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "pbprefs-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place, so the pattern is copied only after it succeeds; on
        // failure path_ stays empty and ok() is false.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// The common case in play: a per-frame write of a value that has not moved.
void BM_PrefsUnchangedIntWrite(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.ok()) return state.SkipWithError("no temporary folder");
    // Declared after the folder, so the store is destroyed before its directory is removed.
    pb::PreferenceStore store(folder.file("prefs.db"));
    for (int i = 0; i < 200; ++i) store.setInt("Level " + std::to_string(i) + " stars", i % 4);
    store.setInt("Gift 3 count", 7);
    // Clears the setup's pending writes, so the check after the loop reflects only the repeated
    // write.
    store.flush();
    for (auto _ : state) {
        store.setInt("Gift 3 count", 7);
        benchmark::ClobberMemory();
    }
    if (store.hasPendingChanges()) state.SkipWithError("an unchanged write made the store dirty");
}
BENCHMARK(BM_PrefsUnchangedIntWrite);

// One write-behind flush of a busy second: 20 changed keys in one transaction.
void BM_PrefsFlush20ChangedKeys(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.ok()) return state.SkipWithError("no temporary folder");
    pb::PreferenceStore store(folder.file("prefs.db"));
    if (!store.persistent()) return state.SkipWithError("store is not backed by a file");
    std::vector<std::string> keys;
    for (int i = 0; i < 20; ++i) keys.push_back("Board " + std::to_string(i) + " coins");
    int32_t value = 0;
    for (auto _ : state) {
        // A new value each round makes all 20 keys differ from what the last flush stored.
        ++value;
        for (const std::string& key : keys) store.setInt(key, value);
        if (!store.flush()) return state.SkipWithError("flush failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_PrefsFlush20ChangedKeys);

}  // namespace
