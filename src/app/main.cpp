// The pinbounce executable: the command line (Options), the headless run (HeadlessDriver) and
// its summary (SummaryFields), and `pinbounce events`.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/SummaryFields.h"
#include "content/Content.h"
#include "platform/core/Engine.h"
#include "platform/services/EventLog.h"

namespace app {

namespace {

constexpr int kUsageError = 2;

int usageError(const std::string& line) {
    std::cerr << "pinbounce: " << line << std::endl;
    return kUsageError;
}

// The game's own fields of the run summary go here, next to the standard ones.
void registerGameSummaryFields(SummaryFields&) {}

int printEvents(const Options& options) {
    for (const std::string& line : pb::EventLog::readLines(options.dataDir))
        std::cout << line << '\n';
    std::cout.flush();
    return 0;
}

int runHeadless(const Options& options) {
    std::optional<Script> script;
    if (!options.scriptPath.empty()) {
        std::string error;
        script = Script::load(options.scriptPath, error);
        if (!script) return usageError(error);
    }

    nlohmann::ordered_json summary;
    {
        pb::Engine engine(pb::EngineConfig{
            .dataDir = options.dataDir,
            .remoteConfigPath = options.remoteConfigPath,
            .adModes = options.adModes,
            .seed = options.seed,
            .screenWidth = 1080,
            .screenHeight = 1920,
            .resourceDir = options.resourceDir,
        });
        content::registerAll(engine);
        engine.loadScene(content::kBootScene);

        HeadlessDriver driver(engine, options.seconds, options.fixedDt,
                              script ? &*script : nullptr);
        const int64_t frames = driver.run();

        SummaryFields fields = SummaryFields::standard();
        registerGameSummaryFields(fields);
        summary = fields.build(RunInfo{engine, options, frames});
        engine.shutdown();
    }
    std::cout << summary.dump() << std::endl;
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args) {
    ParsedOptions parsed = parseOptions(args);
    if (!parsed.ok()) return usageError(parsed.error);
    const Options& options = parsed.options;
    switch (options.command) {
        case Command::Help:
            std::cout << helpText() << std::flush;
            return 0;
        case Command::Events:
            return printEvents(options);
        case Command::Play:
            std::cout << "pinbounce: the game window is not available yet; running headless for "
                      << options.seconds << " s of game time" << std::endl;
            return runHeadless(options);
        case Command::Headless:
            return runHeadless(options);
    }
    return 0;
}

}  // namespace app

int main(int argc, char** argv) {
    return app::run(std::vector<std::string>(argv + 1, argv + argc));
}
