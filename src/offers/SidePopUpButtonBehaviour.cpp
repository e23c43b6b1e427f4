#include "offers/SidePopUpButtonBehaviour.h"

#include <algorithm>
#include <string>

#include "flow/RemoteManager.h"
#include "offers/PopUpManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/services/Services.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using RewardType = AdManager::RewardType;

constexpr pb::Color kGreen{0, 1, 0, 1};
constexpr pb::Color kWhite{1, 1, 1, 1};

// The entry of `buttonColors` for a side offer type; -1 for the types that are never side
// offers.
int colorIndex(RewardType type) {
    switch (type) {
        case RewardType::highLevelBall:
            return 0;
        case RewardType::money:
            return 1;
        case RewardType::extraBalls:
            return 2;
        case RewardType::ballClonerRope:
            return 3;
        case RewardType::doubleIncome:
            return 4;
        case RewardType::infiniteLoop:
            return 5;
        case RewardType::rainbowBalls:
            return 6;
        default:
            return -1;
    }
}

}  // namespace

void SidePopUpButtonBehaviour::OnEnable() {
    // The side panel comes back after each pop-up: the money shown follows the level.
    if (dressed_) SetSidePopUpButton();
}

void SidePopUpButtonBehaviour::SetSidePopUpButton() {
    dressed_ = true;
    transform()->setLocalScale(pb::Vec3{0.86f, 0.86f, 0.86f});
    const int index = colorIndex(_type);
    if (index < 0) return;
    const PopUpManager* popUp = PopUpManager::instance.get();
    if (!popUp) {
        pb::log::warn("side offer: no pop-up manager; the button keeps its look");
        return;
    }

    if (pb::Image* background = gameObject()->getComponent<pb::Image>()) {
        if (index < static_cast<int>(popUp->buttonColors.size()))
            background->setColor(popUp->buttonColors[static_cast<size_t>(index)]);
        else
            pb::log::warn("side offer: no button colour " + std::to_string(index));
    }

    if (pb::Text* detail = detailText.get()) {
        switch (_type) {
            case RewardType::highLevelBall:
                detail->setText("One more");
                break;
            case RewardType::money:
                detail->setText(PopUpManager::FormatCash(AdManager::offeredMoneyAmount()));
                detail->setColor(kGreen);
                break;
            case RewardType::extraBalls:
                detail->setText("+" + std::to_string(RemoteManager::current().offeredBallCount));
                detail->setColor(kWhite);
                break;
            default:
                detail->setText("");
                break;
        }
    }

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
    ads->currentSideButton = this;
    ads->currentRewardType = _type;
    ads->RequestRewardedVideo();
}

void SidePopUpButtonBehaviour::DeleteSidePopUp() {
    if (const char* key = PopUpManager::sideFlagKey(_type)) pb::prefs().setInt(key, 0);
    if (PopUpManager* popUp = PopUpManager::instance.get()) {
        std::erase_if(popUp->currentSidePopUps,
                      [this](const auto& ref) { return !ref.get() || ref.refersTo(this); });
    }
    pb::Destroy(gameObject());
}
