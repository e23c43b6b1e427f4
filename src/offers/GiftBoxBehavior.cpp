/*
 * Carries a gift box from its pop-in to its burst. Start merges the drawn hit count with the saved
 * one, each CollisionBall lowers and saves it, and at zero breakOpen starts the wait for the next
 * box and schedules the gift pop-up. GiftManager must set index and collisonCount before Start
 * runs, as both are read there.
 */
#include "offers/GiftBoxBehavior.h"

#include <string>

#include "effects/SoundCues.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "offers/GiftManager.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Animator.h"
#include "pb/render/TextMesh.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"

void GiftBoxBehavior::Start() {
    // Pops in: up past its size, then settles.
    pb::Transform* t = transform();
    t->setLocalScale(pb::Vec3::zero());
    pb::engine().tweens().scale(t, 1.2f, 0.2f);
    pb::engine().tweens().scale(t, 1.0f, 0.2f).setDelay(0.2f);

    // A box shown before keeps the hits it still needed.
    const int saved = pb::prefs().getInt(keys::giftCount(index), -1);
    // -1 means nothing is saved, so the drawn count stands; a lower value cannot be a count and is
    // reported and replaced by the drawn one.
    if (saved < -1) {
        pb::log::warn("gifts: " + keys::giftCount(index) + " holds " + std::to_string(saved) +
                      "; the box needs " + std::to_string(collisonCount) + " hits");
    } else if (saved != -1) {
        collisonCount = saved;
    }
    pb::prefs().setInt(keys::giftCount(index), collisonCount);
    if (collisonCount == 0) pb::Destroy(gameObject());
    showCount();
}

void GiftBoxBehavior::CollisionBall() {
    // Balls striking it in the step it broke in do not count: it is gone for them.
    if (collisonCount <= 0) return;
    --collisonCount;
    // Saved before breakOpen, since CreateGift skips a box only if its saved count is 0; with 1
    // still stored it would make this box again.
    pb::prefs().setInt(keys::giftCount(index), collisonCount);
    showCount();
    if (pb::Animator* anim = myAnim.get()) anim->Play("Shake");
    SoundCues::Play(collisonCount <= 0 ? looks::Sound::GiftBurst : looks::Sound::GiftHit);
    if (collisonCount <= 0) breakOpen();
}

void GiftBoxBehavior::breakOpen() {
    // The next gift's wait starts now.
    ReferansHolder* registry = ReferansHolder::instance.get();
    if (GiftManager* manager = registry ? registry->giftManager.get() : nullptr)
        manager->startRoutine(manager->CreateGift());
    else
        pb::log::warn("gifts: no gift manager registered; no further gift box this level");
    invoke("GiftPopUp", kPopUpDelay, &GiftBoxBehavior::GiftPopUp);

    if (pb::GameObject* burst = particle.get()) {
        // Detached first, or hiding the box below would hide the burst with it.
        burst->transform()->setParent(nullptr, true);
        burst->setActive(true);
        pb::Destroy(burst, kLinger);
    }
    // Hidden at once but kept for 2 seconds, because the GiftPopUp call due after 1 second is made
    // on this object. kLinger must stay longer than kPopUpDelay.
    gameObject()->setActive(false);
    pb::Destroy(gameObject(), kLinger);
}

void GiftBoxBehavior::GiftPopUp() {
    if (PopUpManager* popUp = PopUpManager::instance.get())
        popUp->GiftBoxPopUp();
    else
        pb::log::warn("gifts: no pop-up manager; the gift is not offered");
}

void GiftBoxBehavior::showCount() {
    if (pb::TextMesh* text = counterText.get()) text->setText(std::to_string(collisonCount));
}
