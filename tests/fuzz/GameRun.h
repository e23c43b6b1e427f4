// The real game, headless, in memory, for one fuzz input: a fresh engine with the game's
// content, started from the boot scene as the executable starts it, then played for a while.
#pragma once

#include <functional>
#include <string>

#include "pb/core/Engine.h"

namespace fuzz {

struct GameRunSetup {
    // Before the boot scene loads: fill the store, swap the remote values.
    std::function<void(pb::Engine&)> beforeBoot;
    // The player's input, called before every frame with the game time that frame will have.
    // Without it the run dismisses the start overlay, presses the shop's three buttons, plays,
    // completes the level with the debug key and plays on into the next level.
    std::function<void(pb::Engine&, double frameTime)> input;
    std::string resourceDir;  // empty: the project's resources
    double seconds = 2.0;     // game time played
};

// Boots the game and plays it for `seconds` of game time; the engine then ends as at exit.
void runGame(const GameRunSetup& setup);

}  // namespace fuzz
