// The reward pop-up and the offer scheduler: the timed offers of a level in their fixed
// sequence, the refills of the side offers afterwards, the balloon timer, and the side offers
// that declined pop-ups leave behind.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "offers/AdManager.h"
#include "offers/BallonOffer.h"
#include "offers/SidePopUpButtonBehaviour.h"
#include "offers/SidePopUpLocationBehaviour.h"
#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"

namespace pb {
class Image;
class Text;
class Button;
}  // namespace pb

class PopUpManager : public pb::Behaviour<PopUpManager> {
public:
    using RewardType = AdManager::RewardType;

    static inline pb::Ref<PopUpManager> instance;
    pb::Ref<pb::Image> offeredItemImageHolder;
    pb::Ref<pb::Text> offeredItemText;
    pb::Ref<pb::Text> offeredItemDetailText;
    pb::Ref<pb::Text> offeredItemExtraDetailText;
    pb::Ref<pb::GameObject> popUpPanel;
    pb::Ref<pb::GameObject> sidePopUpPanel;
    std::string moneySprite;
    std::string extraBallsSprite;
    std::string ballClonerRopeSprite;
    std::string doubleIncomeSprite;
    std::string infiniteLoopSprite;
    std::string rainbowBallsSprite;
    pb::Ref<pb::Text> noThanksText;
    pb::Ref<pb::Button> noThanksButton;
    std::vector<pb::Color> buttonColors;
    std::vector<pb::Ref<SidePopUpLocationBehaviour>> sideLocs;
    std::vector<pb::Ref<SidePopUpButtonBehaviour>> currentSidePopUps;
    pb::Ref<SidePopUpButtonBehaviour> sidePopUpPref;
    std::vector<std::string> ballSprites;
    RewardType myCurrentType = RewardType::highLevelBall;
    float timer = 0;
    bool canCount = false;

private:
    bool isPopUpActive = false;

public:
    float ballonTimer = 0;
    pb::Ref<BallonOffer> ballonPref;
    // The ball pictures share one sprite drawn in each level's colour: the tint of
    // `ballSprites` entry i, same index.
    std::vector<pb::Color> ballSpriteColors;

    void Awake() override;
    void Start() override;
    void Update() override;

    void ShowPopUp(RewardType type);
    void GiftBoxPopUp();
    void RewardedButtonPressed();
    void NoThanksButtonPressed();
    void PopUpClosed();

    void LoadSideButtons();
    void CreateSideButton(RewardType type);
    void SetLocationForSidePopUps();

    static std::string FormatCash(double Value);

    bool popUpActive() const { return isPopUpActive; }

    // The side offer flag of a reward type ("popUpMoney"); null for the types that are never
    // side offers.
    static const char* sideFlagKey(RewardType type);
    // The member name of a reward type ("ballClonerRope"): side offers are named after it.
    static const char* rewardTypeName(RewardType type);
    // The picture of an offer, with its tint; false for a type without one (or a ball level
    // without its picture).
    bool offerPicture(RewardType type, std::string& sprite, pb::Color& tint) const;

private:
    void writeContent(RewardType type);
    void refillSideOffer(std::initializer_list<RewardType> order);
    void unlockDecline();
    void setSidePanelShown(bool shown);
};
