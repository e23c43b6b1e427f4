// Script lines (`--script` files): the line reader on any text, then, when the text is a
// script, the game played with it for three seconds, rope drags and button clicks included.
// The reader either gives steps or one short line naming the line; playing never crashes.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "GameRun.h"
#include "app/RopeHandles.h"
#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    std::string error;
    std::optional<app::Script> script = app::Script::parse(fuzz::text(data, size), error);
    if (!script) {
        fuzz::check(!error.empty(), "a refused script says why");
        fuzz::check(error.rfind("line ", 0) == 0, "a refused script names the line");
        fuzz::check(error.size() <= fuzz::kLongestLine && error.find('\n') == std::string::npos,
                    "a refused script's reason is one short line");
        return 0;
    }
    fuzz::check(error.empty(), "a script that was read has no error");
    script->setHandleFinder(app::gameHandleFinder());
    fuzz::GameRunSetup setup;
    setup.seconds = 3.0;
    setup.input = [&script](pb::Engine& engine, double frameTime) {
        script->apply(frameTime, engine);
    };
    fuzz::runGame(setup);
    return 0;
}
