// Watches one level of a headless run without acting (--record FILE) and writes what happened
// in it as one JSON object: the level number, the game seconds until the level was complete (the
// stage bar full and the store turned over for the next level), or "stuck" when the run's game
// time ran out first; money and the level's earned total every kSampleEvery game seconds and at
// the end; the shop's purchases by button with their times, paid or free through a video;
// merges; videos watched, left unfinished and offers declined; interstitials shown; the highest
// ball level owned. A level completed with the debug key C, which skips the stage bar and the
// wipe, is not complete: the record ends, stuck, when the next scene loads. It reads the game's
// state, the store and the recorded service events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "economy/IncrementalManager.h"

namespace pb {
class Engine;
}

namespace app {

class RunRecorder {
public:
    static constexpr double kSampleEvery = 5;

    RunRecorder(pb::Engine& engine, std::string path);

    // After every frame.
    void afterFrame();
    // Whether the level is complete: the run may end.
    bool complete() const { return complete_; }
    // Whether the run may end: the level is complete, or another level is played without it
    // having been completed (after the debug key C), which counts as stuck.
    bool finished() const { return complete_ || left_; }
    // Writes the record (at the end of the run); false, after one log line, when the file
    // cannot be written.
    bool write();
    nlohmann::ordered_json record() const;

private:
    struct Sample {
        double t;
        int64_t money, earned;
    };
    struct Purchase {
        double t;
        std::string button;  // "ball", "merge", "rope"
        bool paid;
    };

    void sample(double t);
    void readEvents(int& finishedVideos);
    void countPurchases(const IncrementalManager& money, double t, int& freeLeft);

    pb::Engine& engine_;
    std::string path_;
    int level_ = 0;
    bool complete_ = false;
    bool left_ = false;
    double seconds_ = 0;
    double nextSample_ = 0;
    std::vector<Sample> samples_;
    std::vector<Purchase> purchases_;
    pb::Ref<IncrementalManager> watched_;
    int32_t ballCounter_ = 0, mergeCounter_ = 0, ropeCounter_ = 0;
    uint64_t eventsSeen_ = 0;
    int videosWatched_ = 0, videosUnfinished_ = 0, offersDeclined_ = 0, interstitials_ = 0;
    bool popUpOpen_ = false;
    bool videoSincePopUp_ = false;
    int highestBall_ = 0;
    int64_t lastMoney_ = 0, lastEarned_ = 0;
};

}  // namespace app
