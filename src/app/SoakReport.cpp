/*
 * Samples the engine's counts while a run goes on, printing each sample as it is taken and keeping
 * it for the verdict. afterFrame must be called once after each frame: it draws if it owns a
 * renderer, then records a due level start, then notices scene loads, then closes game minutes.
 * finish reads the kept samples, prints the memory trend and passes them to SoakCheck, whose
 * answer it returns.
 */
#include "app/SoakReport.h"

#include <cstdio>
#include <ostream>

#include "app/SceneObjects.h"
#include "flow/SceneManagement.h"
#include "pb/core/Engine.h"
#include "pb/core/FrameStats.h"
#include "pb/core/Routines.h"
#include "pb/render/OffscreenRenderer.h"
#include "pb/render/Renderer.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"

namespace app {

namespace {
// Frame times add up with rounding error, so a time a hair under 60 s still closes minute 1.
constexpr double kStepEpsilon = 1e-9;
constexpr const char* kPlayScene = "Game";
}  // namespace

SoakReport::SoakReport(pb::Engine& engine, Drawing drawing, std::ostream& out)
    : engine_(engine), out_(out) {
    // If the offscreen renderer is not valid, renderer_ stays null and the cache counts stay 0.
    if (drawing == Drawing::Own) {
        own_ = std::make_unique<pb::OffscreenRenderer>(engine.screenWidth(), engine.screenHeight());
        if (own_->valid()) renderer_ = &own_->renderer();
    }
}

// Defined here because the header only forward-declares OffscreenRenderer, and unique_ptr needs
// the complete type to delete it.
SoakReport::~SoakReport() = default;

void SoakReport::afterFrame(bool afterKey) {
    ++frames_;
    // Drawn before the samples below, so they count the caches as this frame left them.
    if (own_ && own_->valid() && frames_ % kDrawEvery == 0) own_->render();
    // A level starts in the first frame the play scene runs: the frame after its load.
    if (startDue_) {
        startDue_ = false;
        levelStarts_.push_back(sample(-1));
        levelStarts_.back().afterKey = afterKey;
        out_ << "pinbounce: soak " << levelStarts_.back().line() << std::endl;
    }
    // Checked after startDue_ is used, so a load seen in this call is sampled in the next one.
    // sceneLoads_ begins at -1, which makes the first scene count as a load.
    if (engine_.sceneLoadCount() != sceneLoads_) {
        sceneLoads_ = engine_.sceneLoadCount();
        startDue_ = engine_.activeSceneName() == kPlayScene;
    }
    // A loop, since one long step may cross several minutes; each gets its own sample.
    while (engine_.time().time() + kStepEpsilon >= nextMinute_ * 60.0) {
        minutes_.push_back(sample(nextMinute_++));
        out_ << "pinbounce: soak " << minutes_.back().line() << std::endl;
    }
}

bool SoakReport::finish() {
    // Resident memory from minute 2 on: its peak and its slope (least squares over the minutes).
    double n = 0, sumX = 0, sumY = 0, sumXY = 0, sumXX = 0, peak = 0;
    int peakMinute = 0;
    for (const SoakSample& s : minutes_) {
        if (s.minute < 2) continue;
        const double y = static_cast<double>(s.residentBytes) / (1024.0 * 1024.0);
        n += 1;
        sumX += s.minute;
        sumY += y;
        sumXY += s.minute * y;
        sumXX += static_cast<double>(s.minute) * s.minute;
        if (y > peak) {
            peak = y;
            peakMinute = s.minute;
        }
    }
    // Two different minutes are needed, or the divisor would be 0. For 100, 101 and 102 MiB at
    // minutes 2, 3 and 4 the slope is (3 * 911 - 9 * 303) / (3 * 29 - 9 * 9) = 6 / 6 = 1. It is
    // printed only and does not affect the verdict.
    if (n >= 2) {
        const double slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX);
        char line[200];
        std::snprintf(line, sizeof line,
                      "pinbounce: soak resident memory from minute 2: peak %.1f MiB at minute %d, "
                      "slope %.3f MiB a minute",
                      peak, peakMinute, slope);
        out_ << line << std::endl;
    }
    const std::vector<std::string> problems = SoakCheck().problems(levelStarts_, minutes_);
    if (problems.empty()) {
        out_ << "pinbounce: soak check passed: " << levelStarts_.size() << " level starts, "
             << minutes_.size() << " minutes" << std::endl;
        return true;
    }
    for (const std::string& p : problems)
        out_ << "pinbounce: soak check failed: " << p << std::endl;
    return false;
}

SoakSample SoakReport::sample(int minute) const {
    SoakSample s;
    s.t = engine_.time().time();
    s.minute = minute;
    s.level = SceneManagement::loadLastIndex();
    s.layout = SceneManagement::builtLayout();
    s.objects = engine_.liveObjectCount();
    forEachSceneObject(engine_, [&s](pb::GameObject*) {
        ++s.sceneObjects;
        return false;
    });
    s.routines = engine_.routines().count();
    s.tweens = engine_.tweens().count();
    if (renderer_) {
        s.pictures = renderer_->art().count();
        s.pictureBytes = renderer_->art().bytes();
        s.texts = renderer_->textCache().size();
        s.textBytes = renderer_->textCache().bytes();
    }
    const pb::EventLog& events = *engine_.services().events;
    s.events = events.recordedCount();
    s.eventsKept = events.events().size();
    s.heapBytes = pb::FrameStats::heapBytes();
    s.residentBytes = pb::FrameStats::residentBytes();
    return s;
}

}  // namespace app
