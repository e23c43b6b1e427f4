/*
 * Paces interstitials by a clock and turns a finished rewarded video into its reward. Update feeds
 * interstitialTimer and lets ShowInterstitial decide, while closing an interstitial or earning a
 * reward sets that clock back to zero. For a reward, currentRewardType is set beforehand,
 * RequestRewardedVideo starts the video, and the result runs through RewardedAdResultCallback and
 * RewardedSucces to grant and tidyOfferSurfaces. The type is read only when the result arrives, so
 * it must still name the chosen offer then.
 */
#include "offers/AdManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "balls/BallThrower.h"
#include "economy/IncrementalManager.h"
#include "economy/ScreenTextManager.h"
#include "effects/SoundCues.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "flow/TextKeys.h"
#include "offers/BallonOffer.h"
#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "offers/SidePopUpButtonBehaviour.h"
#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

namespace {

// Looked up at each call instead of being cached, because this manager survives reloads of the
// play scene. Null when the holder or its thrower is gone, so callers test it.
BallThrower* thrower() {
    const ReferansHolder* holder = ReferansHolder::instance.get();
    return holder ? holder->ballThrower.get() : nullptr;
}

IncrementalManager* moneyManager() {
    const ReferansHolder* holder = ReferansHolder::instance.get();
    return holder ? holder->incremenalManager.get() : nullptr;
}

}  // namespace

void AdManager::Awake() {
    if (!instance.get()) {
        instance = this;
        pb::engine().dontDestroyOnLoad(gameObject());
    }
    pb::ads().init(_appKey);
    // The service outlives this manager; a destroyed duplicate must not answer.
    pb::Ref<AdManager> self(this);
    pb::ads().onInitialized.connect([self] {
        if (AdManager* ads = self.get()) ads->LoadBanner();
    });
}

void AdManager::Start() {
    interstitialTimeLimit = RemoteManager::current().interstitialFrequency;
    interstitialTimer = 0;
    pb::Ref<AdManager> self(this);
    // showInterstitialNow has already zeroed the clock; zeroing it again on closing makes the next
    // wait run from the end of the advertisement, not from its start.
    pb::ads().onInterstitialClosed.connect([self] {
        if (AdManager* ads = self.get()) ads->ResetInterstitialTimer();
    });
}

void AdManager::Update() {
    // While the tutorial gate is closed the clock stands still, so tutorial time does not count
    // towards an interstitial.
    if (!RemoteManager::tutorialGateOpen()) return;
    interstitialTimer += pb::engine().time().deltaTime();
    ShowInterstitial();
}

void AdManager::ShowInterstitial() {
    const RemoteManager& remote = RemoteManager::current();
    // Until the first interstitial of the level has shown, only its own earlier time counts.
    if (remote.useFirstInter && pb::prefs().getInt(keys::kFirstInterShowed, 0) == 0) {
        // With firstInterAppear at 40 and the limit at 90, the first one comes just past 40; the
        // saved flag then sends later frames to the 90 check below, even after a restart.
        if (interstitialTimer > remote.firstInterAppear) {
            pb::prefs().setInt(keys::kFirstInterShowed, 1);
            showInterstitialNow();
        }
        return;
    }
    if (interstitialTimer > interstitialTimeLimit) showInterstitialNow();
}

void AdManager::showInterstitialNow() {
    pb::levelAnalytics().customEvent("interstitial_showed", SceneManagement::loadLastIndex());
    pb::ads().showInterstitial();
    // The clock restarts whether or not the service had one ready.
    interstitialTimer = 0;
}

void AdManager::ResetInterstitialTimer() {
    interstitialTimer = 0;
}

int32_t AdManager::offeredMoneyAmount() {
    // Widening the first factor makes the product 64-bit: 3,000 times 1,000,000 gives
    // 3,000,000,000, above the 32-bit limit of 2,147,483,647, so the limit is returned instead of
    // a wrapped negative.
    const int64_t amount = static_cast<int64_t>(SceneManagement::levelMultiplier()) *
                           RemoteManager::current().offeredMoney;
    if (amount > std::numeric_limits<int32_t>::max()) {
        pb::log::warn("ads: offered money " + std::to_string(amount) +
                      " is beyond the money range; held at " +
                      std::to_string(std::numeric_limits<int32_t>::max()));
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(amount);
}

void AdManager::LoadBanner() {
    pb::ads().loadBanner();
}

void AdManager::RequestRewardedVideo() {
    // Without a ready video nothing changes but the notice: the pop-up and currentRewardType stay
    // as they are, so the player can ask again.
    if (!pb::ads().isRewardedVideoAvailable()) {
        if (ScreenTextManager* notice = ScreenTextManager::instance.get())
            notice->CreateTextOf(textkeys::kAdNotReady, false);
        else
            pb::log::warn("ads: no rewarded video and no screen text to say so");
        return;
    }
    pb::ads().showRewardedVideo();
    pb::Ref<AdManager> self(this);
    pb::ads().setRewardedResultReceiver([self](pb::RewardedResult result) {
        if (AdManager* ads = self.get()) ads->RewardedAdResultCallback(result);
    });
}

void AdManager::RewardedAdResultCallback(pb::RewardedResult result) {
    // Any other result grants nothing and leaves the offer surfaces and the interstitial clock
    // untouched.
    if (result != pb::RewardedResult::Finished) return;
    RewardedSucces();
    // No interstitial right after a reward.
    interstitialTimer = 0;
}

void AdManager::RewardedSucces() {
    const char* event = claimEvent(currentRewardType);
    // An empty event marks a type without an entry in the reward table. The surfaces are tidied
    // even then, because that is what closes the pop-up and lets its timers run again.
    if (*event == '\0') {
        pb::log::warn("ads: reward type " +
                      std::to_string(static_cast<int32_t>(currentRewardType)) +
                      " is unknown; nothing granted");
    } else {
        grant(currentRewardType);
        SoundCues::Play(looks::Sound::Reward);
        pb::levelAnalytics().customEvent(event, SceneManagement::loadLastIndex());
    }
    tidyOfferSurfaces();
}

void AdManager::grant(RewardType type) {
    const RemoteManager& remote = RemoteManager::current();
    BallThrower* balls = thrower();
    IncrementalManager* money = moneyManager();
    // The timed rewards run on this manager, so they outlive a reload of the play scene.
    switch (type) {
        case RewardType::highLevelBall:
            if (balls) balls->CreateMaxBall();
            break;
        case RewardType::money:
            if (money) startRoutine(money->GetMoneyGift(offeredMoneyAmount(), 10));
            break;
        case RewardType::extraBalls:
            if (balls) startRoutine(balls->GetBallGift(remote.offeredBallCount));
            break;
        case RewardType::ballClonerRope:
            if (balls) balls->GetDoubleRope();
            break;
        case RewardType::doubleIncome:
            if (money) startRoutine(money->DoubleIncome(remote.doubleIncomeActiveTime));
            break;
        case RewardType::incrementalNewRope:
            if (money) money->NewRopeBtnFree();
            break;
        case RewardType::incrementalMergeBall:
            if (money) money->MergeBallBtnFree();
            break;
        case RewardType::incrementelNewBall:
            if (money) money->NewBallBtnFree();
            break;
        case RewardType::resetRopes:
            if (balls) balls->ResetRopes();
            break;
        case RewardType::infiniteLoop:
            if (balls) balls->InfiniteLoop();
            break;
        case RewardType::rainbowBalls:
            if (balls) balls->CreateRainbowBall();
            break;
    }
}

void AdManager::tidyOfferSurfaces() {
    if (SidePopUpButtonBehaviour* side = currentSideButton.get()) side->DeleteSidePopUp();
    if (BallonOffer* ballon = currentBallon.get()) ballon->DeleteBallon();
    if (PopUpManager* popUp = PopUpManager::instance.get()) {
        // ShowPopUp stopped the offer timers by clearing canCount; without this they would stay
        // stopped after a reward. The zeroed timer gives a full offer interval before the next
        // one.
        popUp->canCount = true;
        popUp->timer = 0;
        if (pb::GameObject* panel = popUp->popUpPanel.get()) panel->setActive(false);
    }
}

const char* AdManager::claimEvent(RewardType type) {
    const RewardFacts* facts = RewardFacts::of(type);
    return facts ? facts->claimEvent : "";
}
