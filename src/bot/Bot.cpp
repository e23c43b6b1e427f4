/*
 * Plays the game through its own buttons and board, one decision at a time. beforeFrame runs every
 * frame: it notices new scenes, makes a decision when the finger is idle and the pause has passed,
 * then lets the finger carry on. decide works by priority: end panels, pop-up, tutorial, video
 * offers, rope handles and finally the shop, and the first that applies ends the turn. The board
 * reader supplies rope placements, and the tally counts what was done for the summary.
 */
#include "bot/Bot.h"

#include <algorithm>
#include <string_view>

#include "balls/BallThrower.h"
#include "bot/SceneQueries.h"
#include "economy/IncrementalManager.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SceneManagement.h"
#include "offers/BallonOffer.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "tutorial/TutorialManager.h"

namespace bot {

namespace {

// These names serve both as the buttons to press and as the keys of the tally's maps.
constexpr const char* kNewBall = "NewBallButton";
constexpr const char* kMerge = "MergeBallButton";
constexpr const char* kNewRope = "NewRopeButton";

// Each level is worth four of the one below: level 1 gives 1, level 3 gives 1 << 4 = 16. The clamp
// to 1..10 keeps the shift between 0 and 18, well within an int.
double worth(int level) {
    return static_cast<double>(1 << (2 * (std::clamp(level, 1, 10) - 1)));
}

int32_t priceOf(const IncrementalManager& money, std::string_view button) {
    if (button == kNewBall) return money.neededNewBallPrice;
    if (button == kMerge) return money.neededMergeBallPrice;
    // Any name other than the first two gets the rope price.
    return money.neededNewRopePrice;
}

}  // namespace

int Bot::Tally::videosWatched() const {
    int n = popUpsWatched + sideOffers;
    for (const auto& [button, count] : freeOffers) n += count;
    return n;
}

// Counts paid and free merges together; a missing key counts as none.
int Bot::Tally::merges() const {
    int n = 0;
    if (auto it = purchases.find(kMerge); it != purchases.end()) n += it->second;
    if (auto it = freeOffers.find(kMerge); it != freeOffers.end()) n += it->second;
    return n;
}

Bot::Bot(BotStrategy strategy, uint64_t seed) : strategy_(strategy), rng_(seed) {}

void Bot::beforeFrame(double frameTime, pb::Engine& engine) {
    // A changed load count means the old board is gone, so its plans and the win panel's timer are
    // dropped.
    if (engine.sceneLoadCount() != sceneLoads_) {
        sceneLoads_ = engine.sceneLoadCount();
        board_.newScene();
        winSeen_ = -1;
    }
    // No decision is made during a gesture, so a tap or drag ends before the next one is chosen.
    if (!finger_.busy() && frameTime >= nextDecision_) {
        // A finger's pace varies: each pause a little shorter or longer than the last.
        nextDecision_ = frameTime + kDecisionStep * std::uniform_real_distribution<double>(
                                                        1 - kPaceSpread, 1 + kPaceSpread)(rng_);
        decide(frameTime, engine);
    }
    // Runs even on frames without a decision, because a gesture under way needs it to move on.
    finger_.beforeFrame(engine);
}

bool Bot::press(pb::Engine& engine, const std::string& button) {
    return finger_.press(engine, button);
}

void Bot::decide(double t, pb::Engine& engine) {
    if (engine.activeSceneName() != "Game") return;
    GameManager* game = GameManager::instance.get();
    if (game && live(game->winPanel.get())) {
        // -1 means the panel has not been seen yet. The timer starts at the first sight of it, and
        // a failed press leaves it running, so the next decision tries again.
        if (winSeen_ < 0) winSeen_ = t;
        if (t - winSeen_ >= kWinPause && press(engine, "NextLevelButton")) {
            ++tally_.levelsWon;
            winSeen_ = -1;
        }
        return;
    }
    if (game && live(game->losePanel.get())) {
        if (press(engine, "RestartButton")) ++tally_.restarts;
        return;
    }
    const bool watches = watchesVideos(strategy_);
    if (PopUpManager* popUp = PopUpManager::instance.get();
        popUp && live(popUp->popUpPanel.get())) {
        if (press(engine, watches ? "WatchButton" : "NoThanksButton"))
            ++(watches ? tally_.popUpsWatched : tally_.popUpsDeclined);
        // Nothing else is tried while the pop-up is up, even if the press failed.
        return;
    }
    if (game && game->levelEnd) return;  // the win panel is on its way
    // Comes after the panel checks, so balls are noted only while the level is being played.
    board_.observe(engine);
    if (game && game->isTutorial) {
        tutorial(engine);
        return;
    }
    if (watches) {
        if (BallonOffer* offer = balloon(engine)) {
            pb::Vec2 at;
            // A balloon that has no screen point is passed over, and the side offer gets its
            // chance.
            if (boardToScreen(offer->transform()->position(), at)) {
                finger_.tap(at);
                ++tally_.balloons;
                return;
            }
        }
        if (const std::string side = sideOffer(engine); !side.empty() && press(engine, side)) {
            ++tally_.sideOffers;
            return;
        }
    }
    if (auto placement = board_.nextPlacement(engine, rng_)) {
        // The turn ends here even if the drag could not start, so the shop is reached only when no
        // handle has a place to go.
        if (finger_.dragOnBoard(placement->from, placement->to)) ++tally_.handlesPlaced;
        return;
    }
    shop(t, engine);
}

bool Bot::tutorial(pb::Engine& engine) {
    ReferansHolder* registry = ReferansHolder::instance.get();
    TutorialManager* guide = registry ? registry->tutorialManager.get() : nullptr;
    IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
    if (!guide || !money) return false;
    // The rope stages: the handle its hand shows onto the pin its sign marks.
    pb::GameObject* handle = guide->targetHandle.get();
    pb::GameObject* pin = guide->targetPin.get();
    if (live(handle) && live(pin)) {
        if (!finger_.dragOnBoard(handle->transform()->position(), pin->transform()->position()))
            return false;
        ++tally_.tutorialSteps;
        return true;
    }
    // The button stages: the shop button it points at.
    const char* buttons[] = {nullptr, kNewBall, kMerge, kNewRope};
    // Rejects index 0, which has no button, and anything past the table's end.
    if (guide->targetIndex < 1 || guide->targetIndex > 3) return false;
    const char* button = buttons[guide->targetIndex];
    // Without the money, only a strategy that watches videos presses the button; the others wait
    // until they can pay.
    if (money->money < priceOf(*money, button) && !watchesVideos(strategy_)) return false;
    if (!press(engine, button)) return false;
    ++tally_.tutorialSteps;
    return true;
}

bool Bot::shop(double t, pb::Engine& engine) {
    ReferansHolder* registry = ReferansHolder::instance.get();
    IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
    BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    if (!money || !thrower) return false;
    const bool mergeable = thrower->MergeCheck();
    const int32_t cash = money->money;
    auto buy = [&](const char* button) {
        if (!press(engine, button)) return false;
        // Counted only after a successful press, as with the other tallies.
        ++tally_.purchases[button];
        return true;
    };
    auto affordable = [&](const char* button) { return cash >= priceOf(*money, button); };

    // A free offer now and then, for what it cannot pay: a merge first, then a rope, then a
    // ball.
    auto freeOffer = [&] {
        // The wait is measured from the last offer that was really pressed; a failed press does
        // not restart it.
        if (!watchesVideos(strategy_) || t - lastFreeOffer_ < kFreeOfferEvery) return false;
        const char* button = nullptr;
        if (mergeable && !affordable(kMerge))
            button = kMerge;
        else if (!affordable(kNewRope) && board_.roomForRope(engine))
            button = kNewRope;
        else if (!affordable(kNewBall))
            button = kNewBall;
        if (!button || !press(engine, button)) return false;
        lastFreeOffer_ = t;
        ++tally_.freeOffers[button];
        return true;
    };

    // The payback rule: each purchase is worth the share of income it adds (a ball its worth
    // over the worth of all balls, a merge the worth it adds, a rope one more rope's share of
    // the hits) for its price; the best one is bought when the money pays for it, and saved for
    // otherwise.
    double owned = 0;
    for (int level = 1; level <= 10; ++level)
        owned += worth(level) * static_cast<double>(thrower->group(level).size());
    // With no balls owned this avoids dividing by zero below.
    owned = std::max(owned, 1.0);
    int mergeLevel = 0;
    // Finds the lowest level with three balls. Level 10 is left out, as it is the top of the
    // scale.
    for (int level = 1; level <= 9 && mergeLevel == 0; ++level)
        if (thrower->group(level).size() >= 3) mergeLevel = level;
    const int ballLevel = std::min(SceneManagement::loadLastIndex(), 10);
    const char* best = nullptr;
    double bestValue = 0;
    auto weigh = [&](const char* button, double share) {
        // A price below 1 counts as 1, which keeps the division valid. With owned = 6, a level 1
        // ball at price 10 scores 1 / 6 / 10, about 0.017; a second rope at price 50 scores 1 / 2
        // / 50 = 0.01, so the ball wins. On a tie the one weighed first stays.
        const double value = share / std::max<int32_t>(priceOf(*money, button), 1);
        if (value > bestValue) {
            best = button;
            bestValue = value;
        }
    };
    weigh(kNewBall, worth(ballLevel) / owned);
    // Three balls of level 2 are worth 12 and one of level 3 is worth 16, so the gain is 4, the
    // worth of a single level 2 ball.
    if (mergeable) weigh(kMerge, worth(mergeLevel) / owned);
    if (board_.roomForRope(engine)) weigh(kNewRope, 1.0 / (board_.setRopes(engine) + 1));
    // Frugal saves for a possible merge whatever else would pay.
    if (strategy_ == BotStrategy::Frugal && mergeable) best = kMerge;
    // When the best choice is too dear, nothing cheaper is bought in its place; only a free offer
    // may follow.
    if (best && affordable(best)) return buy(best);
    return freeOffer();
}

std::string Bot::summary() const {
    const Tally& n = tally_;
    auto byButton = [](const std::map<std::string, int>& counts) {
        std::string out;
        // Walks the buttons in a fixed order and prints 0 for a missing one, so each summary has
        // the same fields.
        for (const char* button : {kNewBall, kMerge, kNewRope}) {
            auto it = counts.find(button);
            out += std::string(out.empty() ? "" : " ") + button + "=" +
                   std::to_string(it == counts.end() ? 0 : it->second);
        }
        return out;
    };
    return "strategy " + botStrategyName(strategy_) + ", " + std::to_string(n.levelsWon) +
           " levels won, " + std::to_string(n.restarts) + " restarts, " +
           std::to_string(n.videosWatched()) + " videos watched, " +
           std::to_string(n.videosDeclined()) + " declined, " + std::to_string(n.popUpsWatched) +
           " pop-ups watched, " + std::to_string(n.sideOffers) + " side offers, " +
           std::to_string(n.balloons) + " balloons, " + std::to_string(n.merges()) + " merges, " +
           std::to_string(n.handlesPlaced) + " handle drags, " + std::to_string(n.tutorialSteps) +
           " tutorial steps, purchases " + byButton(n.purchases) + ", free offers " +
           byButton(n.freeOffers);
}

}  // namespace bot
