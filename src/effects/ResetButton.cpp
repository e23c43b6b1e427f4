#include "effects/ResetButton.h"

#include "balls/BallThrower.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "offers/AdManager.h"
#include "platform/core/Log.h"

void ResetButton::Start() {
    if (const ReferansHolder* holder = ReferansHolder::instance.get())
        myBallThrower = holder->ballThrower;
}

void ResetButton::ResetRopes() {
    // A reset takes away the ropes whose handles the tutorial asks the player to place.
    if (const GameManager* game = GameManager::instance.get(); game && game->isTutorial) return;
    AdManager* ads = AdManager::instance.get();
    if (!ads) {
        pb::log::warn("reset ropes: no advertisement manager to ask for the video");
        return;
    }
    ads->currentRewardType = AdManager::RewardType::resetRopes;
    ads->RequestRewardedVideo();
}
