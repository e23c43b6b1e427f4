// The money manager: spendable money, the level's earned total and target, the stage bar,
// level completion with the store turned over for the next level, double income, the money
// gift, and the upgrade shop.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"

namespace pb {
class Text;
class Image;
class PreferenceStore;
}  // namespace pb

class IncrementalManager : public pb::Behaviour<IncrementalManager> {
public:
    static constexpr int32_t kMoneyCap = 2'000'000'000;

    int32_t money = 0;
    int32_t oldMoney = 0;
    pb::Ref<pb::Text> moneyText;
    bool isDoubleIncome = false;
    pb::Ref<pb::Image> processBar;
    int64_t totalMoney = 0;
    int64_t stageMoney = 0;
    pb::Ref<pb::GameObject> moneyImage;
    pb::Ref<pb::GameObject> giftMoneyIndicator;
    // --- shop ---
    pb::Color enoughColor{0.35f, 0.85f, 0.35f, 1};
    int32_t baseNewBallPrice = 15;
    int32_t neededNewBallPrice = 0;
    int32_t newBallLevel = 1;
    pb::Ref<pb::Text> newBallPriceText;
    pb::Ref<pb::Image> nbPriceBg;
    pb::Ref<pb::GameObject> nbFreeImage;
    int32_t baseNewRopePrice = 112;
    int32_t neededNewRopePrice = 0;
    int32_t newRopeLevel = 1;
    pb::Ref<pb::Text> newRopePriceText;
    pb::Ref<pb::Image> nrPriceBg;
    pb::Ref<pb::GameObject> nrFreeImage;
    int32_t baseMergeBallPrice = 45;
    int32_t neededMergeBallPrice = 0;
    int32_t mergeBallLevel = 1;
    pb::Ref<pb::Text> mergeBallPriceText;
    pb::Ref<pb::Image> mbPriceBg;
    pb::Ref<pb::GameObject> mbFreeImage;
    pb::Ref<pb::Image> mbBackground;
    pb::Ref<pb::Image> mbImage;
    pb::Color mergeEnoughColor{1, 0.8f, 0.2f, 1};
    pb::Color mergeNotEnoughColor{0.55f, 0.55f, 0.6f, 1};
    // --- money ---
    // The money a level starts with, before the level multiplier.
    static constexpr int32_t kDefaultStartMoney = 500;
    int32_t startMoney = kDefaultStartMoney;
    std::vector<int32_t> stageBaseMoneyArray;
    bool dontDeleteMoney = false;

    void Start() override;
    void Update() override;

    void GetMoney(int32_t value);
    void SetProcessBar();
    pb::Routine DoubleIncome(float doubleTime);
    pb::Routine GetMoneyGift(int32_t moneyValue, int32_t giftMoneyCount);

    // Shop.
    void NewBallBtn();
    void MergeBallBtn();
    void NewRopeBtn();
    void NewBallBtnFree();
    void MergeBallBtnFree();
    void NewRopeBtnFree();
    void SetPriceBg();
    void CalculatePrice(int32_t& neededPrice, int32_t basePrice, int32_t level,
                        pb::Ref<pb::Text>& priceText, pb::Ref<pb::GameObject>& freeImage);

    // The stage target of level n: level multiplier x the base entry for n.
    static int64_t stageTarget(int n, const std::vector<int32_t>& bases);
    // The store turned over for the next level (one transaction of the store).
    static void Wipe(int32_t startMoney, bool dontDeleteMoney);
    // The same on any store, whose level number has been advanced to `nextLevel` (the balancing
    // simulator builds a level's start store with it).
    static void Wipe(pb::PreferenceStore& prefs, int32_t nextLevel, int32_t startMoney,
                     bool dontDeleteMoney);
    // base x counter x level multiplier in 32 bits; a product beyond the range is held at
    // INT32_MAX, one below zero counts as 0.
    static int32_t priceOf(int32_t base, int32_t counter, int32_t multiplier);
    // The saved level total as a 64-bit decimal; other text reads as 0 (one log line).
    static int64_t parseTotal(std::string_view text);

private:
    void PayAndShow(int32_t price);
    void showMoney();
};
