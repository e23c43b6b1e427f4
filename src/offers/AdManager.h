// The advertisement manager (boot scene; survives scene loads): starts the advertisement
// service, loads the banner, paces interstitials by play time and turns a finished rewarded
// video into the reward the player asked for.
#pragma once

#include <cstdint>
#include <string>

#include "BuildSettings.h"
#include "pb/core/Component.h"
#include "pb/services/Advertising.h"

// The side offer button names the reward type declared here.
class BallonOffer;
class SidePopUpButtonBehaviour;

class AdManager : public pb::Behaviour<AdManager> {
public:
    enum class RewardType : int32_t {
        highLevelBall = 0,
        money = 1,
        extraBalls = 2,
        ballClonerRope = 3,
        doubleIncome = 4,
        incrementalNewRope = 5,
        incrementalMergeBall = 6,
        incrementelNewBall = 7,
        resetRopes = 8,
        infiniteLoop = 9,
        rainbowBalls = 10,
    };

    static inline pb::Ref<AdManager> instance;
    float interstitialTimeLimit = 90;
    float interstitialTimer = 0;
    RewardType currentRewardType = RewardType::highLevelBall;
    pb::Ref<SidePopUpButtonBehaviour> currentSideButton;
    pb::Ref<BallonOffer> currentBallon;
    // A build setting; never logged.
    std::string _appKey = pb::build::kAdAppKey;

    void Awake() override;
    void Start() override;
    void Update() override;

    void RequestRewardedVideo();
    void RewardedAdResultCallback(pb::RewardedResult result);
    void RewardedSucces();
    void ShowInterstitial();
    void ResetInterstitialTimer();
    void LoadBanner();

    // The claim event of a reward type ("newball_rw_claimed"), from the table of reward facts;
    // empty for a value outside the enumeration.
    static const char* claimEvent(RewardType type);
    // What the money reward grants now: the level multiplier times the offered money, held at
    // the largest 32-bit amount (with one line) rather than wrapping into a loss. The pop-up
    // and the side offer show the same amount.
    static int32_t offeredMoneyAmount();

private:
    void showInterstitialNow();
    // What each reward type grants: the one place a type meets the operation it calls; its
    // other facts are in the table of reward facts.
    void grant(RewardType type);
    // The side button, the balloon and the pop-up after a granted reward.
    void tidyOfferSurfaces();
};
