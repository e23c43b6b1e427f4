#include "app/HeadlessDriver.h"

#include <algorithm>
#include <limits>

#include "app/Script.h"
#include "pb/core/Engine.h"
#include "pb/services/Services.h"

namespace app {

namespace {
// As the engine's runFor: a frame that lands within this of the end counts as reaching it.
constexpr double kStepEpsilon = 1e-9;
}  // namespace

HeadlessDriver::HeadlessDriver(pb::Engine& engine, double seconds, double dt, Script* script)
    : engine_(engine), seconds_(seconds), dt_(dt), script_(script) {}

int64_t HeadlessDriver::frameLimit(double seconds, double dt) {
    const double limit = seconds / dt * 4 + 1000;
    const double most = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    return static_cast<int64_t>(std::min(limit, most));
}

double HeadlessDriver::nextFrameTime(pb::Engine& engine, double dt) {
    // The engine's own rule: no game time passes while paused or while a full-screen
    // advertisement shows, and a long frame counts as the maximum step.
    const bool frozen = engine.paused() || engine.services().ads->showingFullScreen();
    const double step =
        frozen ? 0.0 : std::min(std::max(dt, 0.0), engine.time().maximumDeltaTime());
    return engine.time().time() + step;
}

int64_t HeadlessDriver::run() {
    const int64_t limit = frameLimit(seconds_, dt_);
    int64_t frames = 0;
    while (frames < limit && engine_.time().time() + kStepEpsilon < seconds_) {
        if (script_) script_->apply(nextFrameTime(engine_, dt_), engine_);
        if (beforeFrame_) beforeFrame_(nextFrameTime(engine_, dt_));
        engine_.frame(dt_);
        ++frames;
        if (afterFrame_) afterFrame_();
        if (stopWhen_ && stopWhen_()) break;
    }
    return frames;
}

}  // namespace app
