// The runtime's counts over a long run (--soak-report), on the error stream: one line at each
// level start (the first frame after the play scene has loaded) and one at the end of each game
// minute, of live objects, routines, tweens, the pictures' caches, the event log, the heap and
// resident memory (SoakSample::line). At the end of the run, SoakCheck's verdict.
//
// Headless nothing is drawn, so that the pictures are painted and cached as in the window the
// report draws every kDrawEvery-th frame into memory at the engine's screen size.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "app/SoakCheck.h"

namespace pb {
class Engine;
class OffscreenRenderer;
class Renderer;
}  // namespace pb

namespace app {

class SoakReport {
public:
    static constexpr int kDrawEvery = 4;

    enum class Drawing {
        Own,     // headless: the report draws with a renderer of its own
        Window,  // the window draws; setRenderer hands its renderer over
    };
    SoakReport(pb::Engine& engine, Drawing drawing, std::ostream& out);
    ~SoakReport();

    // The renderer whose caches are counted (the window's); null counts none.
    void setRenderer(pb::Renderer* renderer) { renderer_ = renderer; }

    // After every frame. `afterKey`: the level that ended last was completed with the key C.
    void afterFrame(bool afterKey = false);
    // The check's verdict, one line; true when the run passes.
    bool finish();

    const std::vector<SoakSample>& levelStarts() const { return levelStarts_; }
    const std::vector<SoakSample>& minutes() const { return minutes_; }

private:
    SoakSample sample(int minute) const;

    pb::Engine& engine_;
    pb::Renderer* renderer_ = nullptr;
    std::unique_ptr<pb::OffscreenRenderer> own_;
    std::ostream& out_;
    int64_t frames_ = 0;
    int sceneLoads_ = -1;
    bool startDue_ = false;
    int nextMinute_ = 1;
    std::vector<SoakSample> levelStarts_, minutes_;
};

}  // namespace app
