/*
 * Drives the reset button: one tutorial check both greys the button out each frame and guards its
 * action. A press only records the wanted reward and requests the video; no rope is touched here.
 */
#include "effects/ResetButton.h"

#include "balls/BallThrower.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "offers/AdManager.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/ui/Button.h"

namespace {

// A reset takes away the ropes whose handles the tutorial asks the player to place.
bool blockedByTutorial() {
    // Without a game manager nothing is blocked.
    const GameManager* game = GameManager::instance.get();
    return game && game->isTutorial;
}

}  // namespace

void ResetButton::Start() {
    if (const ReferansHolder* holder = ReferansHolder::instance.get())
        myBallThrower = holder->ballThrower;
    button_ = gameObject()->getComponent<pb::Button>();
    // Sets the right look at once instead of waiting for the first Update().
    Update();
}

void ResetButton::Update() {
    if (pb::Button* button = button_.get()) button->setInteractable(!blockedByTutorial());
}

void ResetButton::ResetRopes() {
    if (blockedByTutorial()) return;
    AdManager* ads = AdManager::instance.get();
    if (!ads) {
        pb::log::warn("reset ropes: no advertisement manager to ask for the video");
        return;
    }
    // Set before the request, so the manager already knows which reward the video is for.
    ads->currentRewardType = AdManager::RewardType::resetRopes;
    ads->RequestRewardedVideo();
}
