// The web build's smoke run: the engine and the game's content, headless and without drawing,
// for S seconds of game time; prints the run summary as the desktop's headless run does.
//
//   node --no-experimental-fetch build-web/pinbounce_smoke.js [--seconds S] [--seed N]
//        [--script F] [--data-dir D]
//
// Files are those of the module's own file system, in memory: the resources and the scripts/
// folder are packed into it, and the data folder (default /data) lives there for the run.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/GameSummary.h"
#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/RopeHandles.h"
#include "app/Script.h"
#include "app/SummaryFields.h"
#include "content/Content.h"
#include "pb/core/Engine.h"

namespace {

template <typename Number>
bool readNumber(std::string_view text, Number& out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

int usage(const std::string& line) {
    std::cerr << "pinbounce_smoke: " << line << "\n"
              << "usage: pinbounce_smoke [--seconds S] [--seed N] [--script F] [--data-dir D]"
                 " (S in whole seconds, default 10)"
              << std::endl;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    app::Options options;
    options.seconds = 10;
    options.dataDir = "/data";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) return usage("missing the value of " + std::string(arg));
        const std::string_view value = argv[++i];
        if (arg == "--seconds") {
            int seconds = 0;
            if (!readNumber(value, seconds) || seconds < 0)
                return usage("--seconds: not a whole number of seconds");
            options.seconds = seconds;
        } else if (arg == "--seed") {
            if (!readNumber(value, options.seed)) return usage("--seed: not a whole number");
        } else if (arg == "--script") {
            options.scriptPath = value;
        } else if (arg == "--data-dir") {
            options.dataDir = value;
        } else {
            return usage("unknown option " + std::string(arg));
        }
    }

    std::optional<app::Script> script;
    if (!options.scriptPath.empty()) {
        std::string error;
        script = app::Script::load(options.scriptPath, error);
        if (!script) return usage(error);
        script->setHandleFinder(app::gameHandleFinder());
    }

    nlohmann::ordered_json summary;
    {
        pb::Engine engine(pb::EngineConfig{.dataDir = options.dataDir, .seed = options.seed});
        content::registerAll(engine);
        engine.loadScene(content::kBootScene);
        app::HeadlessDriver driver(engine, options.seconds, options.fixedDt,
                                   script ? &*script : nullptr);
        const int64_t frames = driver.run();
        app::SummaryFields fields = app::SummaryFields::standard();
        app::registerGameSummaryFields(fields);
        summary = fields.build(app::RunInfo{engine, options, frames});
        engine.shutdown();
    }
    std::cout << summary.dump() << std::endl;
    return 0;
}
