/*
 * Turns one soak sample into a log line, and judges a whole run's samples for leaks. The check has
 * two independent halves that append to one list of problems: level starts are compared with
 * earlier starts in the list, then the floor of resident memory early in the run is compared with
 * the floor at its end. A run too short to compare anything is reported as a problem too, so an
 * empty result means both comparisons took place.
 */
#include "app/SoakCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

namespace app {

namespace {

double mebibytes(size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::string startName(const SoakSample& s) {
    return "level " + std::to_string(s.level) + " (" + s.layout + ")";
}

}  // namespace

// The numbers go through a fixed buffer, which snprintf cuts off rather than overruns. An empty
// layout prints as "-" so that its name=value word never lacks a value.
std::string SoakSample::line() const {
    char text[512];
    std::snprintf(text, sizeof text,
                  "t=%.3f level=%d layout=%s objects=%zu sceneObjects=%zu routines=%zu tweens=%zu "
                  "pictures=%zu "
                  "pictureBytes=%zu texts=%zu textBytes=%zu events=%llu eventsKept=%zu "
                  "heapBytes=%zu residentBytes=%zu residentMiB=%.1f",
                  t, level, layout.empty() ? "-" : layout.c_str(), objects, sceneObjects, routines,
                  tweens, pictures, pictureBytes, texts, textBytes,
                  static_cast<unsigned long long>(events), eventsKept, heapBytes, residentBytes,
                  mebibytes(residentBytes));
    const std::string kind = minute >= 0 ? "minute=" + std::to_string(minute)
                                         : std::string(afterKey ? "start afterKey=1" : "start");
    return kind + " " + text;
}

std::vector<std::string> SoakCheck::problems(const std::vector<SoakSample>& levelStarts,
                                             const std::vector<SoakSample>& minutes) const {
    std::vector<std::string> found;

    // Pointers into levelStarts, which stays unchanged for the whole call.
    std::map<std::string, const SoakSample*> first;
    const SoakSample* lastRepeat = nullptr;
    int compared = 0;
    for (const SoakSample& s : levelStarts) {
        if (s.afterKey) continue;
        // emplace leaves an existing entry alone, so the base of a layout remains its earliest
        // start not made by the key. With starts A, B, A, A, the third and fourth are both
        // compared with the first.
        auto [at, isFirst] = first.emplace(s.layout, &s);
        if (isFirst) continue;
        ++compared;
        const SoakSample& base = *at->second;
        const size_t outside = s.objects - s.sceneObjects;
        // Measured against the previous repeated start, not the layout's first one, because
        // templates cached since that first start would count as growth. The first repeat has
        // nothing to compare with and only sets the reference.
        if (lastRepeat && outside != lastRepeat->objects - lastRepeat->sceneObjects)
            found.push_back("objects outside the scenes at the start of " + startName(s) + ": " +
                            std::to_string(outside) + ", at the start of " +
                            startName(*lastRepeat) + ": " +
                            std::to_string(lastRepeat->objects - lastRepeat->sceneObjects));
        lastRepeat = &s;
        const struct {
            const char* name;
            size_t now, then;
        } counts[] = {{"scene objects", s.sceneObjects, base.sceneObjects},
                      {"routines", s.routines, base.routines},
                      {"tweens", s.tweens, base.tweens}};
        for (const auto& c : counts) {
            if (c.now == c.then) continue;
            found.push_back(std::string(c.name) + " at the start of " + startName(s) + ": " +
                            std::to_string(c.now) + ", at the layout's first start (" +
                            startName(base) + "): " + std::to_string(c.then));
        }
    }
    if (compared == 0)
        found.push_back("no level layout started twice, so no level start could be compared");

    // A sample is one moment: the caches' pictures come and go by megabytes, and a scene load
    // peaks for a frame. What a leak raises is the floor, so the lowest of three minutes is
    // compared: minutes 2 to 4 against the last three.
    size_t early = SIZE_MAX, late = SIZE_MAX;
    int lastMinute = 0, earlyMinutes = 0;
    for (const SoakSample& s : minutes) {
        // Minute 1 is left out of both floors, as the caches are still filling.
        if (s.minute < 2) continue;
        if (s.minute <= 4) {
            early = std::min(early, s.residentBytes);
            ++earlyMinutes;
        }
        lastMinute = std::max(lastMinute, s.minute);
    }
    int lateMinutes = 0;
    // Walks back from the end, so the samples must be in minute order. In a short run the two
    // windows overlap: with five minutes, early covers 2 to 4 and late covers 3 to 5.
    for (auto it = minutes.rbegin(); it != minutes.rend() && lateMinutes < 3; ++it) {
        if (it->minute <= 2) break;
        late = std::min(late, it->residentBytes);
        ++lateMinutes;
    }
    // Also keeps the SIZE_MAX starting values out of the comparison below.
    if (earlyMinutes == 0 || lateMinutes == 0) {
        // Growth equal to the bound already fails: with a floor of 100 MiB and a bound of 16 MiB,
        // 116 MiB is reported.
        found.push_back("the run has no game minute after the second to measure growth from");
    } else if (late >= early + bound_) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "resident memory grew by %.1f MiB from minutes 2 to 4 to the last three "
                      "(to minute %d), the lowest of each: %.1f to %.1f MiB; the bound is %.1f MiB",
                      mebibytes(late) - mebibytes(early), lastMinute, mebibytes(early),
                      mebibytes(late), mebibytes(bound_));
        found.emplace_back(text);
    }
    return found;
}

}  // namespace app
