#include "offers/PopUpManager.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <string>

#include "balls/BallThrower.h"
#include "economy/FormatCash.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using RewardType = AdManager::RewardType;

constexpr pb::Color kGreen{0, 1, 0, 1};
constexpr pb::Color kWhite{1, 1, 1, 1};

// Durations are written in their shortest decimal form: 30 as 30, 7.5 as 7.5.
std::string seconds(float value) {
    char buffer[32];
    // Fixed notation: a long remote duration reads 100000, never 1e+05.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (ec != std::errc{}) return std::to_string(value);
    return std::string(buffer, end);
}

int highestBallLevel() {
    const ReferansHolder* holder = ReferansHolder::instance.get();
    const BallThrower* thrower = holder ? holder->ballThrower.get() : nullptr;
    return thrower ? thrower->FindMaxBallIdex() : 0;
}

// 4^(level - 1): what one hit of a ball of that level earns.
double ballWorth(int level) {
    double worth = 1;
    for (int i = 1; i < level; ++i) worth *= 4;
    return worth;
}

void setText(const pb::Ref<pb::Text>& ref, const std::string& content) {
    if (pb::Text* text = ref.get()) text->setText(content);
}

void setText(const pb::Ref<pb::Text>& ref, const std::string& content, pb::Color color) {
    if (pb::Text* text = ref.get()) {
        text->setText(content);
        text->setColor(color);
    }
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
    if (!canCount) return;
    const RemoteManager& remote = RemoteManager::current();
    if (RemoteManager::tutorialGateOpen()) {
        const float dt = pb::engine().time().deltaTime();
        timer += dt;
        ballonTimer += dt;
    }

    if (timer > remote.offerFrequency) {
        if (remote.useNewRewards) {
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
            if (pb::prefs().getInt(sideFlagKey(type), 0) == 0) {
                CreateSideButton(type);
                break;
            }
        }
    }
    SetLocationForSidePopUps();
}

void PopUpManager::ShowPopUp(RewardType type) {
    if (!sideFlagKey(type)) {
        pb::log::warn("pop-up: reward type " + std::to_string(static_cast<int32_t>(type)) +
                      " has no pop-up; nothing shown");
        return;
    }
    canCount = false;
    isPopUpActive = true;
    timer = 0;

    pb::Tweens& tweens = pb::engine().tweens();
    if (pb::GameObject* panel = popUpPanel.get()) {
        tweens.kill(panel->transform());
        panel->transform()->setLocalScale(pb::Vec3::zero());
        tweens.scale(panel->transform(), 1.0f, 0.4f);
        panel->setActive(true);
    }
    setSidePanelShown(false);
    if (pb::Button* decline = noThanksButton.get()) decline->setInteractable(false);

    myCurrentType = type;
    writeContent(type);
    if (AdManager* ads = AdManager::instance.get()) ads->currentRewardType = type;

    // The decline button wakes 2 seconds after the pop-up opens: its label stays clear for
    // 1.6 seconds, then fades in over 0.4. A pop-up opened over another restarts the wait.
    tweens.kill(this);
    pb::Ref<PopUpManager> self(this);
    auto unlock = [self] {
        if (PopUpManager* popUp = self.get()) popUp->unlockDecline();
    };
    if (pb::Text* label = noThanksText.get()) {
        tweens.kill(label);
        label->setColor({1, 1, 1, 0});
        tweens.fade(label, 0, 1.6f);
        tweens.fade(label, 1, 0.4f).setDelay(1.6f).onComplete(unlock);
    } else {
        tweens.value(this, 0, 1, 2.0f, [](float) {}).onComplete(unlock);
    }
}

void PopUpManager::unlockDecline() {
    if (pb::Button* decline = noThanksButton.get()) decline->setInteractable(true);
}

void PopUpManager::writeContent(RewardType type) {
    const RemoteManager& remote = RemoteManager::current();
    std::string sprite;
    pb::Color tint = kWhite;
    if (offerPicture(type, sprite, tint)) {
        if (pb::Image* picture = offeredItemImageHolder.get()) {
            picture->setSprite(sprite);
            picture->setColor(tint);
        }
    }
    switch (type) {
        case RewardType::highLevelBall:
            setText(offeredItemText, "<bounce>解锁新球!");
            setText(offeredItemDetailText, FormatCash(ballWorth(highestBallLevel())), kGreen);
            setText(offeredItemExtraDetailText, "你还要一个吗?");
            break;
        case RewardType::money:
            setText(offeredItemText, "<bounce>获得更多钱!");
            setText(offeredItemDetailText, FormatCash(AdManager::offeredMoneyAmount()), kGreen);
            setText(offeredItemExtraDetailText, "");
            break;
        case RewardType::extraBalls:
            setText(offeredItemText, "<bounce>获得更多球!");
            setText(offeredItemDetailText,
                    "获得 " + std::to_string(remote.offeredBallCount) + " 个球!", kWhite);
            setText(offeredItemExtraDetailText, "");
            break;
        case RewardType::ballClonerRope:
            setText(offeredItemText, "<bounce>获得克隆绳!");
            setText(offeredItemDetailText, "");
            setText(offeredItemExtraDetailText, "");
            break;
        case RewardType::doubleIncome:
            setText(offeredItemText,
                    "收益X2持续" + seconds(remote.doubleIncomeActiveTime) + " 秒!");
            setText(offeredItemDetailText, "");
            setText(offeredItemExtraDetailText, "");
            break;
        case RewardType::infiniteLoop:
            setText(offeredItemText, "<bounce>Get Infinite Loop for " +
                                         seconds(remote.infiniteLoopActiveTime) + " 秒!");
            setText(offeredItemDetailText, "");
            setText(offeredItemExtraDetailText, "");
            break;
        case RewardType::rainbowBalls:
            setText(offeredItemText, "<bounce>Get Rainbow balls for " +
                                         seconds(remote.rainbowBallsActiveTime) + " 秒!");
            setText(offeredItemDetailText,
                    "获得 " + std::to_string(remote.rainbowBallAmount) + " Premium Ball!");
            setText(offeredItemExtraDetailText, "");
            break;
        default:
            break;
    }
}

bool PopUpManager::offerPicture(RewardType type, std::string& sprite, pb::Color& tint) const {
    tint = kWhite;
    switch (type) {
        case RewardType::highLevelBall: {
            const int index = highestBallLevel() - 2;
            if (index < 0 || index >= static_cast<int>(ballSprites.size())) {
                pb::log::warn("pop-up: no ball picture for level " + std::to_string(index + 2) +
                              "; the picture is kept");
                return false;
            }
            sprite = ballSprites[static_cast<size_t>(index)];
            if (index < static_cast<int>(ballSpriteColors.size()))
                tint = ballSpriteColors[static_cast<size_t>(index)];
            return true;
        }
        case RewardType::money:
            sprite = moneySprite;
            return true;
        case RewardType::extraBalls:
            sprite = extraBallsSprite;
            return true;
        case RewardType::ballClonerRope:
            sprite = ballClonerRopeSprite;
            return true;
        case RewardType::doubleIncome:
            sprite = doubleIncomeSprite;
            return true;
        case RewardType::infiniteLoop:
            sprite = infiniteLoopSprite;
            return true;
        case RewardType::rainbowBalls:
            sprite = rainbowBallsSprite;
            return true;
        default:
            return false;
    }
}

void PopUpManager::GiftBoxPopUp() {
    pb::log::debug("pop-up: gift box offers asked for");
    if (pb::prefs().getInt(keys::kIsBallGift, 0) != 0) {
        ShowPopUp(RewardType::extraBalls);
        pb::prefs().setInt(keys::kIsBallGift, 0);
    } else {
        ShowPopUp(RewardType::money);
        pb::prefs().setInt(keys::kIsBallGift, 1);
    }
}

void PopUpManager::RewardedButtonPressed() {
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
            const SidePopUpButtonBehaviour* side = ref.get();
            return side && side->_type == myCurrentType;
        });
    // In the new reward line the double-income offer is the balloon's, never a side offer.
    const bool balloonOffer =
        RemoteManager::current().useNewRewards && myCurrentType == RewardType::doubleIncome;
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
    for (RewardType type : {RewardType::highLevelBall, RewardType::money, RewardType::extraBalls,
                            RewardType::ballClonerRope, RewardType::doubleIncome,
                            RewardType::infiniteLoop, RewardType::rainbowBalls}) {
        if (pb::prefs().getInt(sideFlagKey(type), 0) == 1) CreateSideButton(type);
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
    std::erase_if(currentSidePopUps, [](const auto& ref) { return !ref.get(); });
    for (const auto& ref : sideLocs)
        if (SidePopUpLocationBehaviour* loc = ref.get()) loc->isAvaible = true;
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

const char* PopUpManager::sideFlagKey(RewardType type) {
    switch (type) {
        case RewardType::highLevelBall:
            return keys::kPopUpHighLevelBall;
        case RewardType::money:
            return keys::kPopUpMoney;
        case RewardType::extraBalls:
            return keys::kPopUpExtraBall;
        case RewardType::ballClonerRope:
            return keys::kPopUpBallClonerRope;
        case RewardType::doubleIncome:
            return keys::kPopUpDoubleIncome;
        case RewardType::infiniteLoop:
            return keys::kPopUpInfiniteLoop;
        case RewardType::rainbowBalls:
            return keys::kPopUpRainbowBalls;
        default:
            return nullptr;
    }
}

const char* PopUpManager::rewardTypeName(RewardType type) {
    switch (type) {
        case RewardType::highLevelBall:
            return "highLevelBall";
        case RewardType::money:
            return "money";
        case RewardType::extraBalls:
            return "extraBalls";
        case RewardType::ballClonerRope:
            return "ballClonerRope";
        case RewardType::doubleIncome:
            return "doubleIncome";
        case RewardType::incrementalNewRope:
            return "incrementalNewRope";
        case RewardType::incrementalMergeBall:
            return "incrementalMergeBall";
        case RewardType::incrementelNewBall:
            return "incrementelNewBall";
        case RewardType::resetRopes:
            return "resetRopes";
        case RewardType::infiniteLoop:
            return "infiniteLoop";
        case RewardType::rainbowBalls:
            return "rainbowBalls";
    }
    return "unknown";
}
