/*
 * Dresses a side offer button from the table row of its reward type, passes its click on to the
 * advertisement manager, and removes the button together with its saved flag. The type must be set
 * before the button is dressed, since the look, the request and the flag key all follow from it.
 * The first dressing is asked for from outside, and each later enabling repeats it.
 */
#include "offers/SidePopUpButtonBehaviour.h"

#include <algorithm>
#include <string>

#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/core/Transform.h"
#include "pb/services/Services.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

constexpr pb::Color kWhite{1, 1, 1, 1};

}  // namespace

void SidePopUpButtonBehaviour::OnEnable() {
    // The side panel comes back after each pop-up: the money shown follows the level.
    if (dressed_) SetSidePopUpButton();
}

void SidePopUpButtonBehaviour::SetSidePopUpButton() {
    // Set ahead of the early returns, so a button that found no pop-up manager tries again at its
    // next enabling.
    dressed_ = true;
    transform()->setLocalScale(pb::Vec3{0.86f, 0.86f, 0.86f});
    const RewardFacts* facts = RewardFacts::of(_type);
    // The types that are never side offers keep the template's look.
    if (!facts || !facts->sideFlagKey) return;
    const PopUpManager* popUp = PopUpManager::instance.get();
    if (!popUp) {
        pb::log::warn("side offer: no pop-up manager; the button keeps its look");
        return;
    }

    if (pb::Image* background = gameObject()->getComponent<pb::Image>()) {
        // The table's build check gives each side offer an entry of 0 or more, so this cast cannot
        // wrap.
        const auto index = static_cast<size_t>(facts->buttonColour);
        if (index < popUp->buttonColors.size())
            background->setColor(popUp->buttonColors[index]);
        else
            pb::log::warn("side offer: no button colour " + std::to_string(index));
    }

    facts->sideLine.writeTo(detailText.get());

    std::string sprite;
    pb::Color tint = kWhite;
    if (pb::Image* picture = popUpImage.get();
        picture && popUp->offerPicture(_type, sprite, tint)) {
        picture->setSprite(sprite);
        picture->setColor(tint);
    }
}

void SidePopUpButtonBehaviour::SideButtonPressed() {
    AdManager* ads = AdManager::instance.get();
    if (!ads) {
        pb::log::warn("side offer: no advertisement manager; the video is not asked for");
        return;
    }
    // Button and type are recorded before the request, so both are in place once the video is
    // asked for.
    ads->currentSideButton = this;
    ads->currentRewardType = _type;
    ads->RequestRewardedVideo();
}

void SidePopUpButtonBehaviour::DeleteSidePopUp() {
    if (const char* key = PopUpManager::sideFlagKey(_type)) pb::prefs().setInt(key, 0);
    if (PopUpManager* popUp = PopUpManager::instance.get()) {
        // Entries whose button is already gone are dropped along with this one.
        std::erase_if(popUp->currentSidePopUps,
                      [this](const auto& ref) { return !ref.get() || ref.refersTo(this); });
    }
    pb::Destroy(gameObject());
}
