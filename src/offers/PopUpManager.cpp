/*
 * Schedules the offers and moves them between the pop-up, the side buttons and the balloon. Update
 * counts two timers while canCount holds; when the offer timer runs out, it steps through the
 * introductory pop-ups and after them refills the side buttons. ShowPopUp stops the timers and
 * hands the type to AdManager, and either a decline here or AdManager::tidyOfferSurfaces after a
 * reward starts them again. Saved flags record the line's progress and the side buttons held, so
 * LoadSideButtons can rebuild them on the next start.
 */
#include "offers/PopUpManager.h"

#include <cassert>
#include <cstdint>
#include <string>

#include "balls/BallThrower.h"
#include "economy/FormatCash.h"
#include "effects/SoundCues.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/RewardFacts.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/core/Transform.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/Button.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

using RewardType = AdManager::RewardType;

constexpr pb::Color kWhite{1, 1, 1, 1};

int highestBallLevel() {
    const ReferansHolder* holder = ReferansHolder::instance.get();
    const BallThrower* thrower = holder ? holder->ballThrower.get() : nullptr;
    return thrower ? thrower->FindMaxBallIdex() : 0;
}

}  // namespace

void PopUpManager::Awake() {
    if (!instance.get()) instance = this;
}

void PopUpManager::Start() {
    canCount = true;
    invoke("LoadSideButtons", 0.1f, &PopUpManager::LoadSideButtons);
}

void PopUpManager::Update() {
    // Cleared while a pop-up is open: neither timer moves, and Update brings no further offer or
    // balloon.
    if (!canCount) return;
    const RemoteManager& remote = RemoteManager::current();
    if (RemoteManager::tutorialGateOpen()) {
        const float dt = pb::engine().time().deltaTime();
        timer += dt;
        ballonTimer += dt;
    }

    if (timer > remote.offerFrequency) {
        if (remote.useNewRewards) {
            // The saved step runs 0, 1, 2, 3 and then stays at 3, where the default case takes
            // over. ShowPopUp zeroes the timer, so one step is taken per offer interval.
            switch (pb::prefs().getInt(keys::kOfferLine, 0)) {
                case 0:
                    ShowPopUp(RewardType::ballClonerRope);
                    pb::prefs().setInt(keys::kOfferLine, 1);
                    break;
                case 1:
                    ShowPopUp(RewardType::rainbowBalls);
                    pb::prefs().setInt(keys::kOfferLine, 2);
                    break;
                case 2:
                    ShowPopUp(RewardType::infiniteLoop);
                    pb::prefs().setInt(keys::kOfferLine, 3);
                    break;
                default:
                    refillSideOffer({RewardType::ballClonerRope, RewardType::rainbowBalls,
                                     RewardType::infiniteLoop});
                    break;
            }
        } else {
            // The same scheme with two steps: double income, then the rope, then side offers once
            // the saved step is 2.
            switch (pb::prefs().getInt(keys::kIsDoubleRope, 0)) {
                case 0:
                    ShowPopUp(RewardType::doubleIncome);
                    pb::prefs().setInt(keys::kIsDoubleRope, 1);
                    break;
                case 1:
                    ShowPopUp(RewardType::ballClonerRope);
                    pb::prefs().setInt(keys::kIsDoubleRope, 2);
                    break;
                default:
                    refillSideOffer({RewardType::doubleIncome, RewardType::ballClonerRope});
                    break;
            }
        }
    }

    // The balloon comes only with the new reward line; its timer counts in both.
    if (remote.useNewRewards && ballonTimer > remote.ballonOfferFrequency) {
        // Zeroed before the template is looked up, so a missing one is reported once per interval
        // and not on every frame.
        ballonTimer = 0;
        if (BallonOffer* pref = ballonPref.get())
            pb::Instantiate(pref->gameObject());
        else
            pb::log::warn("pop-up: no balloon template; the balloon offer is skipped");
    }
}

void PopUpManager::refillSideOffer(std::initializer_list<RewardType> order) {
    timer = 0;
    // Right after a reward (or a decline less than 2 seconds ago) nothing is added.
    if (!isPopUpActive) {
        for (RewardType type : order) {
            // Takes the first type in the order whose flag is clear and stops, so one button at
            // most is added per interval. With the first flag set and the second clear, the second
            // type is made; when all are set, nothing is.
            if (pb::prefs().getInt(sideFlagKey(type), 0) == 0) {
                CreateSideButton(type);
                break;
            }
        }
    }
    SetLocationForSidePopUps();
}

void PopUpManager::ShowPopUp(RewardType type) {
    if (const RewardFacts* facts = RewardFacts::of(type); !facts || !facts->hasPopUp) {
        pb::log::warn("pop-up: reward type " + std::to_string(static_cast<int32_t>(type)) +
                      " has no pop-up; nothing shown");
        return;
    }
    canCount = false;
    isPopUpActive = true;
    timer = 0;

    pb::Tweens& tweens = pb::engine().tweens();
    if (pb::GameObject* panel = popUpPanel.get()) {
        // An earlier opening may still be growing; its tween is ended so that only the new one
        // drives the scale from zero.
        tweens.kill(panel->transform());
        panel->transform()->setLocalScale(pb::Vec3::zero());
        tweens.scale(panel->transform(), 1.0f, 0.4f);
        panel->setActive(true);
        SoundCues::Play(looks::Sound::PopUp);
    }
    setSidePanelShown(false);
    if (pb::Button* decline = noThanksButton.get()) decline->setInteractable(false);

    myCurrentType = type;
    writeContent(type);
    // AdManager::RewardedSucces grants whatever is stored here, so it has to follow the pop-up's
    // type.
    if (AdManager* ads = AdManager::instance.get()) ads->currentRewardType = type;

    // The decline button wakes 2 seconds after the pop-up opens: its label stays clear for
    // 1.6 seconds, then fades in over 0.4. A pop-up opened over another restarts the wait.
    tweens.kill(this);
    pb::Ref<PopUpManager> self(this);
    auto unlock = [self] {
        if (PopUpManager* popUp = self.get()) popUp->unlockDecline();
    };
    if (pb::Text* label = noThanksText.get()) {
        // Ends the fades of an earlier pop-up, whose completion would otherwise unlock the button
        // too early.
        tweens.kill(label);
        label->setColor({1, 1, 1, 0});
        tweens.fade(label, 0, 1.6f);
        tweens.fade(label, 1, 0.4f).setDelay(1.6f).onComplete(unlock);
    } else {
        // Without a label to fade, an empty 2-second tween serves as the clock, so the button
        // still wakes. It is tied to this object, which is why the kill above names it.
        tweens.value(this, 0, 1, 2.0f, [](float) {}).onComplete(unlock);
    }
}

void PopUpManager::unlockDecline() {
    if (pb::Button* decline = noThanksButton.get()) decline->setInteractable(true);
}

void PopUpManager::writeContent(RewardType type) {
    const RewardFacts* facts = RewardFacts::of(type);
    if (!facts) return;
    std::string sprite;
    pb::Color tint = kWhite;
    // A failed lookup leaves the previous picture, while the three texts are written in any case.
    if (offerPicture(type, sprite, tint)) {
        if (pb::Image* picture = offeredItemImageHolder.get()) {
            picture->setSprite(sprite);
            picture->setColor(tint);
        }
    }
    facts->headline.writeTo(offeredItemText.get());
    facts->detail.writeTo(offeredItemDetailText.get());
    facts->extraLine.writeTo(offeredItemExtraDetailText.get());
}

bool PopUpManager::offerPicture(RewardType type, std::string& sprite, pb::Color& tint) const {
    tint = kWhite;
    const RewardFacts* facts = RewardFacts::of(type);
    if (!facts) return false;
    if (facts->ballPicture) {
        // The sprite list starts at ball level 2: level 5 reads entry 3, while levels 0 and 1 give
        // a negative index and no picture.
        const int index = highestBallLevel() - 2;
        if (index < 0 || index >= static_cast<int>(ballSprites.size())) {
            pb::log::warn("pop-up: no ball picture for level " + std::to_string(index + 2) +
                          "; the picture is kept");
            return false;
        }
        sprite = ballSprites[static_cast<size_t>(index)];
        // A shorter color list is allowed; sprites past its end keep the white tint set above.
        if (index < static_cast<int>(ballSpriteColors.size()))
            tint = ballSpriteColors[static_cast<size_t>(index)];
        return true;
    }
    if (!facts->picture) return false;
    // facts->picture is a pointer to a member of this class: the table names the field and this
    // object supplies its sprite.
    sprite = this->*facts->picture;
    return true;
}

void PopUpManager::GiftBoxPopUp() {
    pb::log::debug("pop-up: gift box offers asked for");
    // The saved flag alternates the two gifts, money first, and keeps the turn over a restart.
    if (pb::prefs().getInt(keys::kIsBallGift, 0) != 0) {
        ShowPopUp(RewardType::extraBalls);
        pb::prefs().setInt(keys::kIsBallGift, 0);
    } else {
        ShowPopUp(RewardType::money);
        pb::prefs().setInt(keys::kIsBallGift, 1);
    }
}

void PopUpManager::RewardedButtonPressed() {
    // The pop-up itself is left open: tidyOfferSurfaces closes it once the video is finished, and
    // until then a player who got no video can still decline.
    setSidePanelShown(true);
    SetLocationForSidePopUps();
    if (AdManager* ads = AdManager::instance.get())
        ads->RequestRewardedVideo();
    else
        pb::log::warn("pop-up: no advertisement manager; the video is not asked for");
}

void PopUpManager::NoThanksButtonPressed() {
    const bool alreadyOffered =
        std::any_of(currentSidePopUps.begin(), currentSidePopUps.end(), [this](const auto& ref) {
            // The list may still hold buttons destroyed since the last SetLocationForSidePopUps,
            // hence the null test.
            const SidePopUpButtonBehaviour* side = ref.get();
            return side && side->_type == myCurrentType;
        });
    // In the new reward line the double-income offer is the balloon's, never a side offer.
    const bool balloonOffer =
        RemoteManager::current().useNewRewards && myCurrentType == RewardType::doubleIncome;
    // A declined offer lives on as a side button, unless one of its type is already there.
    if (!alreadyOffered && !balloonOffer) CreateSideButton(myCurrentType);

    if (pb::GameObject* panel = popUpPanel.get()) panel->setActive(false);
    setSidePanelShown(true);
    SetLocationForSidePopUps();
    timer = 0;
    canCount = true;
    invoke("PopUpClosed", 2.0f, &PopUpManager::PopUpClosed);
}

void PopUpManager::PopUpClosed() {
    isPopUpActive = false;
}

void PopUpManager::setSidePanelShown(bool shown) {
    if (pb::GameObject* panel = sidePopUpPanel.get()) panel->setActive(shown);
}

// --- side offers -------------------------------------------------------------------

void PopUpManager::LoadSideButtons() {
    // In the order of the types.
    for (const RewardFacts& facts : RewardFacts::all()) {
        // Types without a key have no side offer to restore. CreateSideButton sets the same flag
        // again, so a rebuilt button also comes back after the next restart.
        if (facts.sideFlagKey && pb::prefs().getInt(facts.sideFlagKey, 0) == 1)
            CreateSideButton(facts.type);
    }
}

void PopUpManager::CreateSideButton(RewardType type) {
    const SidePopUpButtonBehaviour* pref = sidePopUpPref.get();
    if (!pref) {
        pb::log::warn("pop-up: no side offer template; the side offer is not made");
        return;
    }
    pb::GameObject* go = pb::Instantiate(pref->gameObject());
    go->setName(std::string("SideOffer_") + rewardTypeName(type));
    if (pb::GameObject* panel = sidePopUpPanel.get())
        go->transform()->setParent(panel->transform(), true);
    SidePopUpButtonBehaviour* button = go->getComponent<SidePopUpButtonBehaviour>();
    assert(button && "the side offer template carries its behaviour");
    if (!button) return;
    currentSidePopUps.emplace_back(button);
    button->_type = type;
    button->SetSidePopUpButton();
    if (const char* key = sideFlagKey(type)) pb::prefs().setInt(key, 1);
    SetLocationForSidePopUps();
}

void PopUpManager::SetLocationForSidePopUps() {
    // Destroyed buttons go first, so the loop below can use each one without a null test.
    std::erase_if(currentSidePopUps, [](const auto& ref) { return !ref.get(); });
    for (const auto& ref : sideLocs)
        if (SidePopUpLocationBehaviour* loc = ref.get()) loc->isAvaible = true;
    // The slots are dealt out anew in list order: when the first of three buttons is gone, the
    // other two move up to slots one and two. A button beyond the last free slot keeps its
    // position.
    for (const auto& ref : currentSidePopUps) {
        SidePopUpButtonBehaviour* button = ref.get();
        for (const auto& locRef : sideLocs) {
            SidePopUpLocationBehaviour* loc = locRef.get();
            if (!loc || !loc->isAvaible) continue;
            loc->isAvaible = false;
            button->transform()->setLocalPosition(loc->transform()->localPosition());
            break;
        }
    }
}

// --- helpers -----------------------------------------------------------------------

std::string PopUpManager::FormatCash(double Value) {
    // The decimal separator is the player's locale's; without a running engine, a point.
    const pb::Engine* engine = pb::Engine::current();
    return FormatCashText(Value, engine ? engine->locale().decimalSeparator : ".");
}

// Null both for an unknown type and for one without a side offer; CreateSideButton tests for it
// before saving.
const char* PopUpManager::sideFlagKey(RewardType type) {
    const RewardFacts* facts = RewardFacts::of(type);
    return facts ? facts->sideFlagKey : nullptr;
}

const char* PopUpManager::rewardTypeName(RewardType type) {
    const RewardFacts* facts = RewardFacts::of(type);
    return facts ? facts->name : "unknown";
}
