/*
 * Fills the win panel's three rows each time the panel is enabled. OnEnable() reads the money and
 * the best ball through the ReferansHolder and the start time from the GameManager, and write()
 * puts each label and value on screen. A missing source gives a neutral value instead of an error.
 */
#include "flow/LevelSummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "balls/BallThrower.h"
#include "economy/IncrementalManager.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/TextKeys.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

constexpr const char* kNoBall = "-";

// The row's label by key, so that it follows a change of language while shown; the value is a
// figure.
void write(const LevelSummary::Row& row, const char* label, const std::string& value) {
    if (pb::Text* t = row.label.get()) t->setKey(label);
    if (pb::Text* t = row.value.get()) t->setText(value);
}

}  // namespace

// Negative and non-finite times become 0, and the upper limit of 359999 s reads 99:59:59.
std::string LevelSummary::PlayTime(double seconds) {
    // Whole seconds, within a day's worth of hours for any clock the game could show.
    const double clamped = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 359999.0) : 0.0;
    const long whole = static_cast<long>(std::floor(clamped));
    char text[32];
    // Hours appear only from 3600 s on: 750 gives 12:30 and 3723 gives 1:02:03. Fractions are
    // dropped, so 59.9 gives 0:59.
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    }
    return text;
}

void LevelSummary::OnEnable() {
    const ReferansHolder* registry = ReferansHolder::instance.get();
    const IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
    write(earned, textkeys::kSummaryEarned,
          money ? PopUpManager::FormatCash(static_cast<double>(money->totalMoney)) : "0");

    const BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    const int best = thrower ? thrower->FindMaxBallIdex() : 0;
    // The dash goes in first and is replaced only when there is a ball, so a level from an earlier
    // opening cannot linger.
    write(bestBall, textkeys::kSummaryBestBall, kNoBall);
    if (best > 0)
        if (pb::Text* t = bestBall.value.get())
            t->setKey(textkeys::kSummaryBallLevel, {std::to_string(best)});
    if (pb::Image* picture = bestBallPicture.get()) {
        picture->gameObject()->setActive(best > 0);
        // Level 1 uses entry 0. A level beyond the list keeps the picture's present tint.
        if (best > 0 && best <= static_cast<int>(ballColors.size()))
            picture->setColor(ballColors[static_cast<size_t>(best - 1)]);
    }

    const GameManager* game = GameManager::instance.get();
    // Without a game manager the start counts as now, and the row shows 0:00.
    const double started = game ? game->levelStartTime : pb::engine().time().time();
    write(time, textkeys::kSummaryTime, PlayTime(pb::engine().time().time() - started));
}
