// Level layout files as the game reads them: the text stands as the first old layout
// (LevelData/Level1.json, the layout of level 1) in a resources folder of its own, and a new
// player's first level is played on it: the tutorial, the shop, the level completed and the
// next level loaded. A file that is not a layout leaves the level without a board (one log
// line); any file plays without a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "GameRun.h"
#include "pb/core/JsonText.h"

namespace {

namespace fs = std::filesystem;

// A folder of this process's own, made once and removed at exit.
const fs::path& resourceFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "pinbounce-fuzz-layout-XXXXXX").string();
        fuzz::check(mkdtemp(pattern.data()) != nullptr, "a temporary folder");
        fs::create_directories(fs::path(pattern) / "LevelData");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(resourceFolder(), ec);
        });
        return fs::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    // What the reader refuses as text is not worth a game: the game's own tests play such a file.
    if (!pb::jsontext::parse(fuzz::text(data, size)).value.is_object()) return -1;
    {
        std::ofstream out(resourceFolder() / "LevelData" / "Level1.json",
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        fuzz::check(static_cast<bool>(out), "the layout file written");
    }
    fuzz::GameRunSetup setup;
    setup.resourceDir = resourceFolder().string();
    fuzz::runGame(setup);
    return 0;
}
