#include "app/SoakPlayer.h"

#include <limits>
#include <string_view>
#include <vector>

#include "app/RopeHandles.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "bot/SceneQueries.h"
#include "economy/IncrementalManager.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "offers/BallonOffer.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/render/Camera.h"
#include "pb/ui/Button.h"

namespace app {

using bot::activeRopes;
using bot::balloon;
using bot::clickable;
using bot::handleOf;
using bot::sideOffer;

namespace {

using Kind = Script::Step::Kind;

// Tries of one handle's drag in a level before it is left where it is.
constexpr int kDragTries = 3;
// A rope's second handle goes on a free pin at least this far from its first.
constexpr float kShortestRope = 1.0f;

bool active(const pb::Ref<pb::GameObject>& ref) {
    const pb::GameObject* go = ref.get();
    return go && go->activeInHierarchy();
}

}  // namespace

SoakPlayer::SoakPlayer() {
    script_.setHandleFinder(gameHandleFinder());
}

void SoakPlayer::beforeFrame(double frameTime, pb::Engine& engine) {
    if (engine.sceneLoadCount() != sceneLoads_) {
        // A new play scene: a new level, or the same one again.
        sceneLoads_ = engine.sceneLoadCount();
        levelStart_ = frameTime;
        lastReset_ = frameTime;
        lastLevelKeyed_ = keyed_;
        keyed_ = false;
        winSeen_ = -1;
        dragTries_.clear();
    }
    if (script_.finished() && frameTime >= nextDecision_) {
        nextDecision_ = frameTime + kDecisionStep;
        decide(frameTime, engine);
    }
    script_.apply(frameTime, engine);
}

bool SoakPlayer::decide(double t, pb::Engine& engine) {
    if (engine.activeSceneName() != "Game") return false;
    GameManager* game = GameManager::instance.get();
    ReferansHolder* registry = ReferansHolder::instance.get();
    if (game && active(game->winPanel)) {
        // It looks at the panel a moment, and until its double income has run out: that boost
        // runs on the persistent advertisement manager and would run on into the next level.
        if (winSeen_ < 0) winSeen_ = t;
        const IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
        const bool boosted = money && money->isDoubleIncome;
        if (t - winSeen_ < kWinPause || (boosted && t - winSeen_ < kBoostWait)) return false;
        if (!clickable(engine, "NextLevelButton")) return false;
        ++tally_.levelsWon;
        if (keyed_) ++tally_.levelsKeyed;
        click(t, "NextLevelButton");
        return true;
    }
    if (game && active(game->losePanel)) {
        if (!clickable(engine, "RestartButton")) return false;
        ++tally_.restarts;
        click(t, "RestartButton");
        return true;
    }
    if (PopUpManager* popUp = PopUpManager::instance.get(); popUp && active(popUp->popUpPanel)) {
        // One offer in four declined: a declined offer stays as a side button.
        const bool decline = popUps_ % 4 == 3;
        const char* button = decline ? "NoThanksButton" : "WatchButton";
        if (!clickable(engine, button)) return false;
        ++popUps_;
        ++(decline ? tally_.popUpsDeclined : tally_.popUpsWatched);
        click(t, button);
        return true;
    }
    if (game && game->levelEnd) return false;  // the win panel is on its way
    if (!keyed_ && t - levelStart_ > kLevelPatience) {
        keyed_ = true;
        Script::Step step;
        step.t = t;
        step.kind = Kind::Key;
        step.key = pb::Key::C;
        script_.add(step);
        return true;
    }
    if (BallonOffer* offer = balloon(engine)) {
        if (const pb::Camera* camera = pb::Camera::main()) {
            const pb::Vec3 at = camera->worldToScreenPoint(offer->transform()->position());
            ++tally_.balloons;
            tap(t, {at.x, at.y});
            return true;
        }
    }
    if (const std::string side = sideOffer(engine); !side.empty()) {
        ++tally_.sideOffers;
        click(t, side);
        return true;
    }
    if (placeHandle(t)) return true;
    if (t - lastReset_ > kResetEvery && clickable(engine, "ResetRopesButton")) {
        lastReset_ = t;
        ++tally_.resets;
        click(t, "ResetRopesButton");
        return true;
    }
    // The shop in turn: what the money pays for, and now and then a free offer for what it
    // does not.
    IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr;
    if (!money) return false;
    const struct {
        const char* button;
        int32_t price;
    } shop[] = {{"NewBallButton", money->neededNewBallPrice},
                {"NewBallButton", money->neededNewBallPrice},
                {"MergeBallButton", money->neededMergeBallPrice},
                {"NewRopeButton", money->neededNewRopePrice}};
    const auto& item = shop[shopTurn_++ % 4];
    if (money->money >= item.price) {
        if (!clickable(engine, item.button)) return false;
        ++tally_.purchases;
        click(t, item.button);
        return true;
    }
    // The free offers go round the three buttons, each taken when its price is out of reach.
    if (t - lastFreeOffer_ < kFreeOfferEvery) return false;
    const auto& offer = shop[1 + freeTurn_ % 3];
    if (money->money >= offer.price || !clickable(engine, offer.button)) return false;
    ++freeTurn_;
    lastFreeOffer_ = t;
    ++tally_.freeShopOffers;
    click(t, offer.button);
    return true;
}

bool SoakPlayer::placeHandle(double t) {
    ReferansHolder* registry = ReferansHolder::instance.get();
    Pins* list = registry ? registry->pins.get() : nullptr;
    if (!list) return false;
    for (Rope* rope : activeRopes(pb::engine())) {
        for (size_t h = 0; h < 2; ++h) {
            Handle* handle = handleOf(*rope, h);
            if (!handle || handle->firstSet) continue;
            int& tries = dragTries_[rope->index * 2 + static_cast<int>(h)];
            if (tries >= kDragTries) continue;
            // The first handle on the free pin nearest to it; the second on the free pin
            // nearest to the first handle's pin that makes a rope of some length and not too
            // long a one.
            Handle* other = handleOf(*rope, 1 - h);
            const pb::GameObject* otherPin =
                other && other->firstSet ? other->currentPin.get() : nullptr;
            const pb::Vec3 from =
                otherPin ? otherPin->transform()->position() : rope->handles[h].get()->position();
            int best = -1;
            float bestDistance = std::numeric_limits<float>::max();
            for (size_t i = 0; i < list->pins.size(); ++i) {
                const pb::GameObject* go = list->pins[i].get();
                const Pin* pin = go ? go->getComponent<Pin>() : nullptr;
                if (!pin || pin->isFull || !go->activeInHierarchy()) continue;
                const float d = pb::distance(from, go->transform()->position());
                if (otherPin && (d < kShortestRope || d > rope->maxDistance)) continue;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = static_cast<int>(i);
                }
            }
            if (best < 0) continue;
            ++tries;
            ++tally_.handlesPlaced;
            Script::Step step;
            step.t = t;
            step.kind = Kind::DragHandle;
            step.rope = rope->index;
            step.handle = static_cast<int>(h) + 1;
            step.pin = best;
            script_.add(step);
            return true;
        }
    }
    return false;
}

void SoakPlayer::click(double t, const std::string& button) {
    Script::Step step;
    step.t = t;
    step.kind = Kind::Click;
    step.button = button;
    script_.add(step);
}

void SoakPlayer::tap(double t, pb::Vec2 screen) {
    Script::Step press;
    press.t = t;
    press.kind = Kind::Press;
    press.point = screen;
    press.screenSpace = true;
    script_.add(press);
    Script::Step release = press;
    release.t = t + kDecisionStep / 4;
    release.kind = Kind::Release;
    script_.add(release);
}

std::string SoakPlayer::summary() const {
    const Tally& n = tally_;
    return std::to_string(n.levelsWon) + " levels won (" + std::to_string(n.levelsKeyed) +
           " with the key C), " + std::to_string(n.restarts) + " restarts, " +
           std::to_string(n.popUpsWatched) + " pop-up offers watched and " +
           std::to_string(n.popUpsDeclined) + " declined, " + std::to_string(n.sideOffers) +
           " side offers, " + std::to_string(n.balloons) + " balloons, " +
           std::to_string(n.handlesPlaced) + " handle drags, " + std::to_string(n.purchases) +
           " purchases, " + std::to_string(n.freeShopOffers) + " free shop offers, " +
           std::to_string(n.resets) + " resets of the ropes";
}

}  // namespace app
