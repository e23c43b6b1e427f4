// Remote configuration records: any text as the remote values file (the local service's one
// JSON object of values by key), read by the settings holder as at boot, then put to the
// uses that turn the values into the game's settings for levels early, late and far out: the
// layout chosen, the stage target, the prices, the money reward and every offer's lines.
// Whatever the text, each value ends in its range (a default where the text's is out of it).
#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "economy/IncrementalManager.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "offers/RewardFacts.h"
#include "pb/core/Engine.h"
#include "pb/services/Services.h"

namespace {

void checkRanges(const RemoteManager& r) {
    for (float frequency : {r.interstitialFrequency, r.offerFrequency, r.ballonOfferFrequency})
        fuzz::check(frequency > 0, "a frequency above 0 seconds");
    for (float duration : {r.doubleIncomeActiveTime, r.giftBoxAppear, r.firstInterAppear,
                           r.rainbowBallsActiveTime, r.infiniteLoopActiveTime})
        fuzz::check(duration >= 0, "a duration of 0 seconds or more");
    for (int amount :
         {r.offeredMoney, r.offeredBallCount, r.rainbowBallAmount, r.oldLevelsBaseBallPrice,
          r.oldLevelsBaseMergePrice, r.oldLevelsBaseRopePrice, r.newLevelsBaseBallPrice,
          r.newLevelsBaseMergePrice, r.newLevelsBaseRopePrice})
        fuzz::check(amount >= 0, "an amount or price of 0 or more");
    fuzz::check(r.rainbowBallExtraMoney >= 0, "a factor of 0 or more");
    fuzz::check(!r.levelOptions.recurringLevels.empty(), "recurring layouts to repeat");
    fuzz::check(!r.economyOptions.basePrice.empty(), "stage targets");
    for (int target : r.economyOptions.basePrice) fuzz::check(target > 0, "a stage target above 0");
}

// The settings one level number gives.
void useForLevel(const RemoteManager& r, int n) {
    pb::prefs().setInt(keys::kSceneSaved, n);
    fuzz::check(SceneManagement::loadLastIndex() == n, "the level number as stored");
    for (int mode : {0, 1})
        fuzz::check(!SceneManagement::layoutPath(n, mode, r.levelOptions).empty(),
                    "a layout for every level");
    SceneManagement::layoutPath(n, r.useNewLevels, r.levelOptions);
    fuzz::check(IncrementalManager::stageTarget(n, r.economyOptions.basePrice) > 0,
                "a stage target above 0");
    const int multiplier = SceneManagement::levelMultiplier(n);
    for (int base : {r.oldLevelsBaseBallPrice, r.newLevelsBaseMergePrice, r.newLevelsBaseRopePrice})
        for (int counter : {1, 2, 77, INT_MAX})
            fuzz::check(IncrementalManager::priceOf(base, counter, multiplier) >= 0,
                        "a price of 0 or more");
    fuzz::check(AdManager::offeredMoneyAmount() >= 0, "a money reward of 0 or more");
    for (const RewardFacts& facts : RewardFacts::all())
        for (const OfferLine* line :
             {&facts.headline, &facts.detail, &facts.extraLine, &facts.sideLine})
            fuzz::check(line->text().size() < 200, "an offer line of a few words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::holdTheLog();
    // One engine for every input: the holder reads the values through it, and the level
    // number through its store; nothing else of it runs.
    static pb::Engine* engine = new pb::Engine();
    engine->services().remote = std::make_unique<pb::LocalRemoteConfig>(
        pb::LocalRemoteConfig::fromJsonText(fuzz::text(data, size), "remote-config.json"));
    pb::GameObject* holder = engine->createObject("RemoteManager");
    RemoteManager* remote = holder->addComponent<RemoteManager>();
    fuzz::check(RemoteManager::instance.get() == remote, "the holder registered");
    checkRanges(*remote);

    const int unique = static_cast<int>(remote->levelOptions.uniqueLevels.size());
    const int recurring = static_cast<int>(remote->levelOptions.recurringLevels.size());
    for (int n : {1, 2, 3, 4, 9, 10, 11, 12, 1000, INT_MAX - 1, INT_MAX, unique, unique + 1,
                  unique + recurring, unique + recurring + 1})
        if (n >= 1) useForLevel(*remote, n);

    engine->destroy(holder);
    engine->frame(0);
    fuzz::check(!RemoteManager::instance.get(), "the holder gone");
    return 0;
}
