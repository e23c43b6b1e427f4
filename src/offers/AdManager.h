// The advertisement manager (boot scene; survives scene loads). For now: the reward types and
// the request entry point the shop and the offers call; pacing and the reward table come with
// the advertisements.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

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

    void Awake() override;
    void RequestRewardedVideo();
};
