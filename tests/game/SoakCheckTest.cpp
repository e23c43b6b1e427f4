// The soak's check fails a long run on what grows: counts that a level leaves behind at the
// next start of its layout, templates that keep coming, resident memory beyond its bound.
#include "app/SoakCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using app::SoakCheck;
using app::SoakSample;

constexpr size_t kMiB = size_t{1} << 20;

// The total is built from the two parts, 170 + 90 = 260 by default, because the check tells
// objects in the scene from those outside it by their difference.
SoakSample start(const char* layout, size_t sceneObjects = 170, size_t outside = 90) {
    SoakSample s;
    s.layout = layout;
    s.sceneObjects = sceneObjects;
    s.objects = sceneObjects + outside;
    s.routines = 3;
    s.tweens = 2;
    return s;
}

SoakSample minute(int m, size_t residentMiB) {
    SoakSample s;
    s.minute = m;
    s.residentBytes = residentMiB * kMiB;
    return s;
}

struct Samples {
    std::vector<SoakSample> starts;
    std::vector<SoakSample> minutes;
};

// Two layouts, each started twice, and ten flat minutes of 50 MiB.
Samples steady() {
    // The repeats are at indexes 2 and 3, compared with 0 and 1. A case that wants to show a leak
    // therefore changes starts[2] or starts[3]. Minute m is at index m - 1.
    Samples r;
    for (const char* layout : {"A", "B", "A", "B"}) r.starts.push_back(start(layout));
    for (int m = 1; m <= 10; ++m) r.minutes.push_back(minute(m, 50));
    return r;
}

// Changes minutes 8 to 10 of a steady run. It needs at least three minutes, since the unsigned
// subtraction would wrap round with fewer.
void raiseLastThree(Samples& r, size_t bytes) {
    for (size_t i = r.minutes.size() - 3; i < r.minutes.size(); ++i)
        r.minutes[i].residentBytes += bytes;
}

// One change to a steady run and the verdict expected for it, so that a reported problem can come
// from that change alone.
struct Case {
    const char* name;
    std::function<void(Samples&)> change;
    const char* problem;  // a part of the one problem found; null when the run passes
};

const Case kCases[] = {
    {"Steady", [](Samples&) {}, nullptr},
    {"TemplatesCachedBeforeTheFirstRepeat", [](Samples& r) { r.starts[1].objects += 40; }, nullptr},
    {"SceneObjectsLeftBehind",
     [](Samples& r) {
         // The total goes up together with the scene's count. Raising just one would also shift
         // the number outside the scenes, and the case would no longer test a single cause.
         r.starts[2].sceneObjects += 1;
         r.starts[2].objects += 1;
     },
     "scene objects at the start of"},
    {"RoutineLeftRunning", [](Samples& r) { r.starts[3].routines += 1; },
     "routines at the start of"},
    {"TweenLeftRunning", [](Samples& r) { r.starts[2].tweens += 1; }, "tweens at the start of"},
    {"ObjectsOutsideTheScenesKeepComing", [](Samples& r) { r.starts[3].objects += 1; },
     "objects outside the scenes"},
    {"AStartAfterTheKeyIsNotCompared",
     [](Samples& r) {
         // The same growth without this mark would count as objects left behind; the mark takes
         // the start out of the comparison.
         r.starts[2].afterKey = true;
         r.starts[2].sceneObjects += 30;
         r.starts[2].objects += 30;
     },
     nullptr},
    {"NoLayoutStartedTwice", [](Samples& r) { r.starts.resize(2); },
     "no level layout started twice"},
    {"ResidentGrowsWithinItsBound",
     [](Samples& r) { raiseLastThree(r, SoakCheck::kResidentGrowthBound - kMiB); }, nullptr},
    {"ResidentGrowsToItsBound",
     [](Samples& r) { raiseLastThree(r, SoakCheck::kResidentGrowthBound); },
     "resident memory grew by"},
    {"ResidentRisesSteadily",
     [](Samples& r) {
         // Adds 3 MiB per minute, from 53 MiB in the first to 80 MiB in the tenth. No step is
         // large, so the growth shows only over the whole run.
         for (SoakSample& m : r.minutes)
             m.residentBytes += static_cast<size_t>(m.minute) * 3 * kMiB;
     },
     "resident memory grew by"},
    {"APeakInTheLastMinuteIsNoGrowth",
     [](Samples& r) { r.minutes.back().residentBytes += 4 * SoakCheck::kResidentGrowthBound; },
     nullptr},
    {"TheFirstMinuteFillsTheCaches", [](Samples& r) { r.minutes[0].residentBytes = 20 * kMiB; },
     nullptr},
    {"TooShortToMeasureGrowth", [](Samples& r) { r.minutes.resize(2); }, "no game minute after"},
};

class SoakCheckCase : public testing::TestWithParam<Case> {};

TEST_P(SoakCheckCase, FailsOnWhatGrows) {
    Samples run = steady();
    GetParam().change(run);
    const std::vector<std::string> problems = SoakCheck().problems(run.starts, run.minutes);
    if (!GetParam().problem) {
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(problems.empty()) << problems.front();
        return;
    }
    // One cause must give one problem, not several. Stopping here also guards the index below.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(GetParam().problem), std::string::npos) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(Runs, SoakCheckCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(SoakSample, WritesWordsOfNameAndValue) {
    SoakSample s = start("LevelData/Level2");
    s.minute = 3;
    s.t = 180;
    s.level = 5;
    const std::string line = s.line();
    // rfind with position 0 matches at the start alone, so this is a prefix test. What follows the
    // tweens is left open.
    EXPECT_EQ(line.rfind("minute=3 t=180.000 level=5 layout=LevelData/Level2 objects=260 "
                         "sceneObjects=170 routines=3 tweens=2 ",
                         0),
              0u)
        << line;
    // A negative minute marks the sample as a level start: the line opens with the word start
    // instead of a minute number.
    s.minute = -1;
    s.afterKey = true;
    EXPECT_EQ(s.line().rfind("start afterKey=1 t=180.000", 0), 0u) << s.line();
}

}  // namespace
