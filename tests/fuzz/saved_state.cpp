// The saved game as the game reads it: a store snapshot (the web's text of the store, which
// holds the same integers and strings by key as the desktop's file) put into the store before
// the game boots, then the game played: purchases, a level completed and the next level loaded.
// Hostile values must give safe values and short log lines, never a crash, an endless loop or
// undefined behaviour.
#include <cstdint>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "GameRun.h"
#include "pb/services/Services.h"
#include "platform/prefs/PrefsSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    pb::prefstore::Values values;
    std::string why;
    if (!pb::prefstore::decodeSnapshot(fuzz::text(data, size), values, why)) return -1;
    fuzz::GameRunSetup setup;
    setup.beforeBoot = [&values](pb::Engine&) {
        pb::PreferenceStore& store = pb::prefs();
        for (const auto& [key, value] : values) {
            if (const auto* i = std::get_if<int32_t>(&value))
                store.setInt(key, *i);
            else
                store.setString(key, std::get<std::string>(value));
        }
    };
    fuzz::runGame(setup);
    return 0;
}
