/*
 * Runs the balloon's life: Start sets the rise and the sway going, and the ride's end or a tap
 * leads to DeleteBallon, which AdManager also calls after a reward.
 */
#include "offers/BallonOffer.h"

#include "effects/SoundCues.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/core/Transform.h"
#include "pb/tween/Tweens.h"

void BallonOffer::Start() {
    SoundCues::Play(looks::Sound::BalloonAppear);
    pb::Tweens& tweens = pb::engine().tweens();
    pb::Ref<BallonOffer> self(this);
    tweens.moveY(transform(), 9, 15).setEase(pb::Ease::Linear).onComplete([self] {
        if (BallonOffer* ballon = self.get()) ballon->DeleteBallon();
    });
    // Sways over the first 12 seconds; the last 3 rise straight up.
    const float xs[4] = {1, -1, 1, -1};
    for (int i = 0; i < 4; ++i)
        tweens.moveX(transform(), xs[i], 3).setEase(pb::Ease::Linear).setDelay(3.0f * i);
}

void BallonOffer::OnMouseDown() {
    SoundCues::Play(looks::Sound::BalloonTap);
    if (PopUpManager* popUp = PopUpManager::instance.get())
        popUp->ShowPopUp(AdManager::RewardType::doubleIncome);
    else
        pb::log::warn("balloon: no pop-up manager; the tap opens nothing");
    DeleteBallon();
}

void BallonOffer::DeleteBallon() {
    // The wait for the next balloon is counted from this one's departure, however it left, and not
    // from the moment it appeared.
    if (PopUpManager* popUp = PopUpManager::instance.get()) popUp->ballonTimer = 0;
    pb::Destroy(gameObject());
}
