// What a long run must show (--soak-report): the scenes' objects, the routines and the tweens at
// each start of a level layout after a won level are those of its first start (what a level
// leaves behind is gone when the next one has begun); the objects outside the scenes (the
// templates, cached when a layout or a piece is first built) do not change from one such
// repeated start to the next; and resident memory, once the first minute has filled the caches,
// grows by less than a bound to the end of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// The runtime's counts at one moment of a run.
struct SoakSample {
    double t = 0;     // game seconds
    int minute = -1;  // the game minute it closes; -1 at a level start
    int level = 0;
    std::string layout;
    // A level start after a level completed with the debug key C, which skips the wipe: the
    // level goes on from the last one's saved state, so its start is not compared.
    bool afterKey = false;
    size_t objects = 0;       // live objects: the scenes', the templates and any other
    size_t sceneObjects = 0;  // of them, those in the active and the persistent scene
    size_t routines = 0, tweens = 0;
    size_t pictures = 0, pictureBytes = 0;  // the art cache
    size_t texts = 0, textBytes = 0;        // the text cache
    uint64_t events = 0;                    // recorded in the run
    size_t eventsKept = 0;                  // in the event log's memory
    size_t heapBytes = 0, residentBytes = 0;

    // "minute=3 t=180.000 level=2 layout=LevelDataNew/Level2 objects=612 ...": words of
    // name=value, for people and for awk alike.
    std::string line() const;
};

class SoakCheck {
public:
    // Resident memory may grow by less than this: the lowest of the last three minutes against
    // the lowest of minutes 2 to 4. Measured headless at 1080 x 1920 (docs/reliability.md): a
    // sample swings by about 5 MiB as the pictures' caches turn over, the floor rose by about
    // 5 MiB over an hour of play; the bound is three times that, which a leak of a quarter of a
    // mebibyte a minute crosses within the hour.
    static constexpr size_t kResidentGrowthBound = size_t{16} << 20;

    explicit SoakCheck(size_t residentGrowthBound = kResidentGrowthBound)
        : bound_(residentGrowthBound) {}

    // Every way the samples fail the check, one line each; empty when they pass. `minutes`
    // are the samples of each game minute in order, `levelStarts` those of each level start.
    std::vector<std::string> problems(const std::vector<SoakSample>& levelStarts,
                                      const std::vector<SoakSample>& minutes) const;

private:
    size_t bound_;
};

}  // namespace app
