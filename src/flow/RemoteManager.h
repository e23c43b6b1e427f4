// Every tunable value of the game, read once from remote configuration when the holder is
// created (boot scene; survives scene loads). Other components read the fields of `instance`.
#pragma once

#include "flow/RemoteRecords.h"
#include "pb/core/Component.h"

namespace pb {
class RemoteConfig;
}

class RemoteManager : public pb::Behaviour<RemoteManager> {
public:
    static inline pb::Ref<RemoteManager> instance;

    float doubleIncomeActiveTime = 30;
    int offeredMoney = 1000;
    int offeredBallCount = 15;
    float offerFrequency = 30;
    float interstitialFrequency = 90;
    float giftBoxAppear = 20;
    float rainbowBallsActiveTime = 30;
    float infiniteLoopActiveTime = 30;
    float rainbowBallExtraMoney = 1;
    int rainbowBallAmount = 10;
    float firstInterAppear = 30;
    bool useFirstInter = false;
    int tutorialMode = 0;
    bool useNewRewards = false;
    float ballonOfferFrequency = 45;
    LevelOptions levelOptions;
    int useNewLevels = 0;
    bool resetMoney = true;
    EconomyOptions economyOptions;
    int oldLevelsBaseBallPrice = 15;
    int oldLevelsBaseMergePrice = 45;
    int oldLevelsBaseRopePrice = 112;
    int newLevelsBaseBallPrice = 15;
    int newLevelsBaseMergePrice = 45;
    int newLevelsBaseRopePrice = 112;

    void Awake() override;

    // The values every timer gate asks for: with tutorialMode 1 a clock runs only while a game
    // manager exists and no tutorial runs, with 0 always, otherwise never. Reads the live instance
    // (defaults when there is none).
    static bool tutorialGateOpen();

    // Parses a record; a malformed text (or one nested too deeply), a missing array or an
    // empty required array logs one line and gives the built-in default record. Stage targets
    // of 0 or below are replaced by the built-in targets of their levels, with one line.
    static LevelOptions parseLevelOptions(std::string_view json);
    static EconomyOptions parseEconomyOptions(std::string_view json);

    // Every field from `config`, key by key in the order of the remote table, each with its
    // built-in default. A frequency of 0 or below, and a negative duration, amount or factor,
    // takes its default with one log line.
    void readFrom(const pb::RemoteConfig& config);
    // The values a run sees when the service has none: what readers use when no holder lives
    // (tests, tools).
    static const RemoteManager& builtInDefaults();
    // The live holder, or the built-in defaults.
    static const RemoteManager& current();
};
