// Runs the engine without a window: frames of a fixed step, as fast as possible, until the
// asked game time has passed, feeding a script's input on the way.
#pragma once

#include <functional>

#include <cstdint>

namespace pb {
class Engine;
}

namespace app {

class Script;

class HeadlessDriver {
public:
    // `script` may be null; it must outlive run().
    HeadlessDriver(pb::Engine& engine, double seconds, double dt, Script* script = nullptr);

    // Runs the frames; returns how many ran. Stops at the frame limit too, should game time
    // stand still (a pause, an advertisement that never ends).
    int64_t run();
    // Called before every frame, after the script, with the game time that frame will have
    // (the app's own player).
    void setBeforeFrame(std::function<void(double frameTime)> hook) {
        beforeFrame_ = std::move(hook);
    }
    // Called after every frame (screenshots, the soak report).
    void setAfterFrame(std::function<void()> hook) { afterFrame_ = std::move(hook); }
    // Asked after every frame: true ends the run there (a recorded level that is complete).
    void setStopWhen(std::function<bool()> stop) { stopWhen_ = std::move(stop); }

    // seconds / dt * 4 + 1000.
    static int64_t frameLimit(double seconds, double dt);
    // The game time the engine's next frame of `dt` will have.
    static double nextFrameTime(pb::Engine& engine, double dt);

private:
    pb::Engine& engine_;
    double seconds_;
    double dt_;
    Script* script_;
    std::function<void(double)> beforeFrame_;
    std::function<void()> afterFrame_;
    std::function<bool()> stopWhen_;
};

}  // namespace app
