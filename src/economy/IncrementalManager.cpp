/*
 * Keeps the player's money and the level's running total, and sells balls, merges and ropes at
 * prices that grow with their shop levels. Start loads the saved values, Update refreshes the
 * price labels when the money has changed, and GetMoney credits earnings and fills the stage bar.
 * A full bar completes the level and wipes the store for the next one. The shop buttons reprice,
 * then either pay or ask for a video, and save the raised shop level before they deliver; the free
 * variants deliver without payment.
 */
#include "economy/IncrementalManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "balls/BallThrower.h"
#include "effects/SoundCues.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "flow/Settings.h"
#include "flow/TextKeys.h"
#include "flow/Vibration.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/TimerUI.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "tutorial/TutorialManager.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
// Distance of the gift coins from the centre of their circle, in the units setAnchored takes.
constexpr float kCoinRadius = 300;

// Saturates instead of wrapping: a sum past either end of the 32-bit range stays at that end.
int32_t clampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A saved value the game never writes below `least` (a shop level below 1, negative money) is
// read as `safe`, with one log line.
int32_t atLeast(const char* key, int32_t saved, int32_t least, int32_t safe) {
    // A value equal to the least one passes: a shop level saved as 1 stays 1, one saved as 0 is
    // read as 1.
    if (saved >= least) return saved;
    pb::log::warn(std::string("store: ") + key + " holds " + std::to_string(saved) + "; read as " +
                  std::to_string(safe));
    return safe;
}

// Counters only ever count up; one held at the top of the range (saved data) stays there.
int32_t countUp(int32_t counter) {
    return counter == INT32_MAX ? counter : counter + 1;
}

// Later levels go on using 10 for the balls they create, the same cap Wipe applies to the opening
// ball.
int levelCappedAtTen() {
    return std::min(SceneManagement::loadLastIndex(), 10);
}

// Null when there is no registry or it holds no thrower, so callers test the result at each use.
BallThrower* thrower() {
    const ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->ballThrower.get() : nullptr;
}

TutorialManager* tutorial() {
    const ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->tutorialManager.get() : nullptr;
}

// False without a game manager, so the shop then sells without the tutorial's limits.
bool tutorialRuns() {
    const GameManager* game = GameManager::instance.get();
    return game && game->isTutorial;
}

// While the tutorial runs only its target button buys; without a tutorial to ask, nothing is.
bool tutorialTargets(int index) {
    const TutorialManager* t = tutorial();
    return t && t->targetIndex == index;
}

// A shop press without the money: refused, and a video offered instead.
void askForRewardedVideo(AdManager::RewardType type) {
    SoundCues::Play(looks::Sound::Refused);
    AdManager* ads = AdManager::instance.get();
    if (!ads) {
        pb::log::warn("shop: no advertisement manager; the free offer cannot be asked for");
        return;
    }
    // Set before the request, so that the request already finds which reward it is for.
    ads->currentRewardType = type;
    ads->RequestRewardedVideo();
}

// An object without a RectTransform takes the same x and y as its local position.
void setAnchored(pb::GameObject* go, pb::Vec2 position) {
    if (auto* rect = go->getComponent<pb::RectTransform>())
        rect->setAnchoredPosition(position);
    else
        go->transform()->setLocalPosition({position.x, position.y, 0});
}

// Null for a missing object, for one without children, and when the first child carries no text.
pb::Text* firstChildText(const pb::GameObject* go) {
    if (!go || go->transform()->childCount() == 0) return nullptr;
    return go->transform()->child(0)->gameObject()->getComponent<pb::Text>();
}

}  // namespace

// Multiplies base, counter and multiplier: 50, 3 and 2 give 300. Two 32-bit factors always fit in
// 64 bits, but the third can push the product past them, so only that step is checked for
// overflow.
int32_t IncrementalManager::priceOf(int32_t base, int32_t counter, int32_t multiplier) {
    int64_t byCounter = int64_t{base} * int64_t{counter};
    int64_t price = 0;
    // An overflow means that neither factor is zero, so equal signs tell a product too large and
    // different signs one too small.
    if (__builtin_mul_overflow(byCounter, int64_t{multiplier}, &price))
        price = (byCounter < 0) == (multiplier < 0) ? INT64_MAX : INT64_MIN;
    // Prices are 32-bit: one beyond the range is as dear as a price can be; a negative one (bad
    // base prices or counters) is free rather than paying the buyer.
    return static_cast<int32_t>(std::clamp<int64_t>(price, 0, INT32_MAX));
}

// n counts from 1 and picks the n-th base. Past the end the last base repeats, while the
// multiplier still comes from n itself: with bases 100, 200 and 300, n = 2 takes 200 and n = 7
// takes 300. An n below 1 takes the first. The built-in list must hold at least one entry, or the
// clamp has no valid range.
int64_t IncrementalManager::stageTarget(int n, const std::vector<int32_t>& bases) {
    const std::vector<int32_t>* list = &bases;
    if (bases.empty()) {
        pb::log::warn("money: no stage targets; using the built-in ones");
        list = &RemoteManager::builtInDefaults().economyOptions.basePrice;
    }
    const size_t at = static_cast<size_t>(std::clamp<int64_t>(n, 1, list->size())) - 1;
    return int64_t{SceneManagement::levelMultiplier(n)} * int64_t{(*list)[at]};
}

// Accepts the text only if the number uses all of it: "1500" gives 1500, while "12a", an empty
// text or a number beyond 64 bits gives 0. A minus sign does parse, which is why negative totals
// are tested separately.
int64_t IncrementalManager::parseTotal(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || text.empty()) {
        pb::log::warn(std::string("store: ") + keys::kTotalMoneyText + " holds " +
                      pb::log::quote(text) +
                      ", not a decimal integer; the level's total starts at 0");
        return 0;
    }
    if (value < 0) {
        // Credits only add: a negative total would keep the stage bar from ever filling.
        pb::log::warn(std::string("store: ") + keys::kTotalMoneyText + " holds " +
                      pb::log::quote(text) + ", below 0; the level's total starts at 0");
        return 0;
    }
    return value;
}

// The order of steps matters: money comes before the prices that are compared with it, and the
// stage target and total come before the bar that is computed from them.
void IncrementalManager::Start() {
    auto& prefs = pb::prefs();
    const RemoteManager& remote = RemoteManager::current();
    const int n = SceneManagement::loadLastIndex();

    stageBaseMoneyArray.assign(remote.economyOptions.basePrice.begin(),
                               remote.economyOptions.basePrice.end());

    if (const ReferansHolder* registry = ReferansHolder::instance.get()) {
        if (const pb::GameObject* label = registry->moneyText.get()) {
            // The text may sit on the registered object itself or on one of its children.
            pb::Text* text = label->getComponent<pb::Text>();
            moneyText = text ? text : label->getComponentInChildren<pb::Text>(true);
        }
    }

    // startMoney serves only when no money was saved; a negative saved amount is read as 0.
    money = atLeast(keys::kMoney, prefs.getInt(keys::kMoney, startMoney), 0, 0);
    showMoney();

    // A shop level counts purchases from 1: one below would sell for nothing, and a rope
    // level below 1 would owe ropes that never come.
    newBallLevel = atLeast(keys::kNewBallLevel, prefs.getInt(keys::kNewBallLevel, 1), 1, 1);
    CalculatePrice(neededNewBallPrice, baseNewBallPrice, newBallLevel, newBallPriceText,
                   nbFreeImage);
    newRopeLevel = atLeast(keys::kNewRopeLevel, prefs.getInt(keys::kNewRopeLevel, 1), 1, 1);
    CalculatePrice(neededNewRopePrice, baseNewRopePrice, newRopeLevel, newRopePriceText,
                   nrFreeImage);
    // The saved rope level is also the number of ropes the thrower starts with.
    if (BallThrower* balls = thrower()) balls->ropeCount = newRopeLevel;
    mergeBallLevel = atLeast(keys::kMergeBallLevel, prefs.getInt(keys::kMergeBallLevel, 1), 1, 1);
    CalculatePrice(neededMergeBallPrice, baseMergeBallPrice, mergeBallLevel, mergeBallPriceText,
                   mbFreeImage);

    stageMoney = stageTarget(n, stageBaseMoneyArray);
    const pb::Image* bar = processBar.get();
    if (pb::Text* caption = firstChildText(bar ? bar->gameObject() : nullptr))
        caption->setKey(textkeys::kStageCaption, {std::to_string(n)});

    // Older saves kept the level's total as an integer.
    if (int32_t old = prefs.getInt(keys::kTotalMoneyOld, -1); old != -1) {
        // An old value of -1 counts as absent. The text key is written before the read below,
        // which then picks up the converted total.
        prefs.setString(keys::kTotalMoneyText, std::to_string(old));
        prefs.deleteKey(keys::kTotalMoneyOld);
    }
    totalMoney = parseTotal(prefs.getString(keys::kTotalMoneyText, "0"));

    SetProcessBar();
    dontDeleteMoney = !remote.resetMoney;
}

// The price labels are redone only when money differs from the last frame. The merge button is
// coloured every frame, because a free ball or merge changes the board without touching the money.
void IncrementalManager::Update() {
    if (money != oldMoney) SetPriceBg();
    const BallThrower* balls = thrower();
    const bool canMerge = balls && balls->MergeCheck();
    if (pb::Image* bg = mbBackground.get())
        bg->setColor(canMerge ? mergeEnoughColor : mergeNotEnoughColor);
    if (pb::Image* icon = mbImage.get())
        icon->setColor(canMerge ? pb::Color::white() : mergeNotEnoughColor);
    oldMoney = money;
}

// Credits the spendable money and the level's total together. Money stops at kMoneyCap and falls
// with each paid purchase; the total is 64-bit and purchases leave it alone, so shopping never
// sets the stage bar back. Once the level has ended, credits are dropped.
void IncrementalManager::GetMoney(int32_t value) {
    if (const GameManager* game = GameManager::instance.get(); game && game->levelEnd) return;
    SoundCues::Play(looks::Sound::Coin);
    money = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{money} + int64_t{value}, INT32_MIN, kMoneyCap));
    showMoney();
    pb::prefs().setInt(keys::kMoney, money);
    // A sum past the 64-bit range stays at the end that value was pushing towards.
    if (__builtin_add_overflow(totalMoney, int64_t{value}, &totalMoney))
        totalMoney = value > 0 ? INT64_MAX : INT64_MIN;
    pb::prefs().setString(keys::kTotalMoneyText, std::to_string(totalMoney));
    // Comes last, because a full bar wipes the store. Wipe reads the held money back from the
    // preferences, so the new amount must already be saved there.
    SetProcessBar();
}

// Shows the total as a share of the target: 750 of 1500 fills about half the bar. At 1 or more the
// level completes and the store is wiped.
void IncrementalManager::SetProcessBar() {
    const float fill = (1.0f / static_cast<float>(stageMoney)) * static_cast<float>(totalMoney);
    if (pb::Image* bar = processBar.get()) bar->setFillAmount(fill);
    // The negated test also returns on NaN, which a target and a total of 0 produce, so that case
    // does not complete the level.
    if (!(fill >= 1)) return;
    // Completion runs before the wipe, which reads the last level index afresh to seed the opening
    // state.
    if (GameManager* game = GameManager::instance.get()) game->CompleteLevel();
    gameObject()->setActive(false);
    Wipe(startMoney, dontDeleteMoney);
}

// The level index is read here, before the other overload clears the store.
void IncrementalManager::Wipe(int32_t startMoney, bool dontDeleteMoney) {
    Wipe(pb::prefs(), SceneManagement::loadLastIndex(), startMoney, dontDeleteMoney);
}

// Clears the store, then writes the opening state of level next. The settings, the analytics
// version, the tutorial flag and the held money are read before deleteAll, since nothing can be
// read back after it; a new key that must survive a level has to be carried the same way.
void IncrementalManager::Wipe(pb::PreferenceStore& prefs, int32_t next, int32_t startMoney,
                              bool dontDeleteMoney) {
    const std::string version = prefs.getString(keys::kAnalyticsVersion, "");
    const int32_t tutorialFlag = prefs.getInt(keys::kTutorial, 0);
    const int32_t held = prefs.getInt(keys::kMoney, 0);
    pb::PreferenceStore settings;  // in memory: the settings keys that were present
    Settings::copyPresent(prefs, settings);

    prefs.deleteAll();
    Settings::copyPresent(settings, prefs);
    prefs.setString(keys::kAnalyticsVersion, version);
    prefs.setInt(keys::kTutorial, tutorialFlag);
    prefs.setInt(keys::kSceneSaved, next);

    const int ballLevel = std::min(next, 10);
    // With next = 12 this leaves one ball of level 10 and none of level 1; with next = 1 it leaves
    // the single ball of level 1.
    prefs.setInt(keys::ballCount(ballLevel), 1);
    // A wipe without an advanced level number must still leave its one ball.
    if (ballLevel != 1) prefs.setInt(keys::ballCount(1), 0);

    // The multiplier is that of the capped level. With startMoney 100, a multiplier of 2 and 500
    // held, the next level opens with 700 if money is kept and with 200 if not.
    const int64_t seeded = int64_t{startMoney} * SceneManagement::levelMultiplier(ballLevel) +
                           (dontDeleteMoney ? int64_t{held} : 0);
    prefs.setInt(keys::kMoney, clampToInt32(seeded));
    // The next level's opening state reaches the disk as one unit, at once.
    prefs.flush();
}

// Raises the flag, starts the timer display for the same span, and lowers the flag when the wait
// is over. Without a timer only the display is missing.
pb::Routine IncrementalManager::DoubleIncome(float doubleTime) {
    // Runs on the persistent advertisement manager: after a reload this manager may be gone.
    pb::Ref<IncrementalManager> self(this);
    isDoubleIncome = true;
    if (const ReferansHolder* registry = ReferansHolder::instance.get())
        if (TimerUI* timer = registry->timerUI.get())
            timer->SetTimer(doubleTime, AdManager::RewardType::doubleIncome);
    co_await pb::WaitSeconds{doubleTime};
    if (IncrementalManager* me = self.get()) me->isDoubleIncome = false;
}

// Shows the amount, then adds the coins one by one in a circle, 0.1 seconds apart, and credits the
// whole sum once at the end. If this manager is gone after a wait, the routine stops there. A
// count of 0 or less skips the loop, and with it the division by the count, and the credit follows
// at once.
pb::Routine IncrementalManager::GetMoneyGift(int32_t moneyValue, int32_t giftMoneyCount) {
    // Runs on the persistent advertisement manager: every reference is read again after a wait.
    pb::Ref<IncrementalManager> self(this);
    auto& tweens = pb::engine().tweens();

    pb::Ref<pb::GameObject> label;
    if (const pb::GameObject* labelTemplate = giftMoneyIndicator.get()) {
        pb::InstantiateArgs args;
        args.rotation = pb::Quat::identity();
        args.parent = transform();
        pb::GameObject* made = pb::Instantiate(labelTemplate, args);
        setAnchored(made, {0, 0});
        if (pb::Text* text = firstChildText(made)) text->setText(std::to_string(moneyValue));
        made->transform()->setLocalScale(pb::Vec3::zero());
        tweens.scale(made->transform(), 1.0f, 0.5f);
        label = made;
    }

    for (int32_t i = 0; i < giftMoneyCount; ++i) {
        // Integer division gives whole degrees: 8 coins stand 45 apart, while 7 coins stand 51
        // apart and leave a gap of 54 between the last and the first.
        const float step = static_cast<float>(360 / giftMoneyCount);
        const float angle = step * static_cast<float>(i) * kDegToRad;
        // Coin 0 lies at (300, 0); with a step of 45, coin 2 is at 90 degrees, close to (0, 300).
        const pb::Vec2 at{std::cos(angle) * kCoinRadius, std::sin(angle) * kCoinRadius};

        co_await pb::WaitSeconds{0.1f};
        IncrementalManager* me = self.get();
        if (!me) co_return;

        const pb::GameObject* coinTemplate = me->moneyImage.get();
        // Without a coin template the waits still run, so the credit comes at its usual time.
        if (!coinTemplate) continue;
        pb::InstantiateArgs args;
        args.rotation = pb::Quat::identity();
        args.parent = me->transform();
        pb::GameObject* coin = pb::Instantiate(coinTemplate, args);
        setAnchored(coin, at);
        coin->transform()->setLocalScale(pb::Vec3::zero());
        // The coin reaches full size after 0.75 seconds, before its flight starts at 1 second.
        tweens.scale(coin->transform(), 1.0f, 0.75f);

        // The money icon is the first child of the money label's parent.
        const pb::Text* moneyLabel = me->moneyText.get();
        const pb::Transform* labelParent = moneyLabel ? moneyLabel->transform()->parent() : nullptr;
        if (labelParent && labelParent->childCount() > 0) {
            // The callback holds a Ref and not the raw pointer, because the coin may be destroyed
            // before the tween ends.
            pb::Ref<pb::GameObject> coinRef(coin);
            tweens.move(coin->transform(), labelParent->child(0)->position(), 1.0f)
                .setDelay(1.0f)
                .onComplete([coinRef] { pb::Destroy(coinRef.get()); });
        } else {
            // With no icon to fly to, the coin disappears after 2 seconds, when a flying one would
            // arrive: 1 second of delay plus 1 of flight.
            pb::Destroy(coin, 2.0f);
        }
    }

    IncrementalManager* me = self.get();
    if (!me) co_return;
    if (pb::GameObject* made = label.get()) {
        // The label waits 1 second after the last coin appears, then shrinks for half a second
        // before it is destroyed.
        tweens.scale(made->transform(), 0.0f, 0.5f).setDelay(1.0f).onComplete([label] {
            pb::Destroy(label.get());
        });
    }
    // The credit does not wait for the coins to land. It comes last because it can complete the
    // level and deactivate this object.
    me->GetMoney(moneyValue);
}

// --- shop ----------------------------------------------------------------------------------

void IncrementalManager::CalculatePrice(int32_t& neededPrice, int32_t basePrice, int32_t level,
                                        pb::Ref<pb::Text>& priceText,
                                        pb::Ref<pb::GameObject>& freeImage) {
    // Stores the price through the reference; the buttons compare and charge that member, so they
    // call this first. Base 50 at level 3 with a multiplier of 2 costs 300.
    neededPrice = priceOf(basePrice, level, SceneManagement::levelMultiplier());
    pb::Text* text = priceText.get();
    pb::GameObject* free = freeImage.get();
    // The affordable look is set first and overridden below when money falls short, so a label
    // that showed the free offer returns to its amount by itself.
    if (text) {
        text->setText(PopUpManager::FormatCash(static_cast<double>(neededPrice)));
        text->setAlignment(pb::HAlign::Center, pb::VAlign::Midline);
    }
    if (free) free->setActive(false);
    // The label turns to the free offer under the same condition that makes a press ask for a
    // video. Money equal to the price still buys.
    if (money < neededPrice) {
        if (text) {
            text->setAlignment(pb::HAlign::Right, pb::VAlign::Middle);
            text->setKey(textkeys::kFree);
        }
        if (free) free->setActive(true);
    }
}

// Reprices all three products, so that a label switches between its amount and the free offer
// without a press.
void IncrementalManager::SetPriceBg() {
    CalculatePrice(neededNewBallPrice, baseNewBallPrice, newBallLevel, newBallPriceText,
                   nbFreeImage);
    if (money >= neededNewBallPrice)
        if (pb::Image* bg = nbPriceBg.get()) bg->setColor(enoughColor);
    CalculatePrice(neededMergeBallPrice, baseMergeBallPrice, mergeBallLevel, mergeBallPriceText,
                   mbFreeImage);
    if (money >= neededMergeBallPrice)
        if (pb::Image* bg = mbPriceBg.get()) bg->setColor(enoughColor);
    CalculatePrice(neededNewRopePrice, baseNewRopePrice, newRopeLevel, newRopePriceText,
                   nrFreeImage);
    if (money >= neededNewRopePrice)
        if (pb::Image* bg = nrPriceBg.get()) bg->setColor(enoughColor);
}

// Does not test the price: the caller must have found money sufficient, which keeps the balance
// from going below zero.
void IncrementalManager::PayAndShow(int32_t price) {
    money = clampToInt32(int64_t{money} - int64_t{price});
    SoundCues::Play(looks::Sound::Purchase);
    showMoney();
    pb::prefs().setInt(keys::kMoney, money);
}

void IncrementalManager::showMoney() {
    if (pb::Text* text = moneyText.get())
        text->setText(PopUpManager::FormatCash(static_cast<double>(money)));
}

// Reprices on the press, since money may have changed after the labels were last drawn. A sale
// then pays, raises and saves the shop level, creates the ball and shows the next price.
void IncrementalManager::NewBallBtn() {
    // A full board sells no ball, nor offers one for a video.
    if (BallThrower* balls = thrower(); balls && !balls->RoomForABall()) return;
    CalculatePrice(neededNewBallPrice, baseNewBallPrice, newBallLevel, newBallPriceText,
                   nbFreeImage);
    if (money < neededNewBallPrice) {
        askForRewardedVideo(AdManager::RewardType::incrementelNewBall);
        return;
    }
    Vibration::LightPulse();
    // Target 1 is the new ball, 2 the merge and 3 the rope. Another target ends the press here,
    // before anything is paid.
    if (tutorialRuns() && !tutorialTargets(1)) return;
    PayAndShow(neededNewBallPrice);
    newBallLevel = countUp(newBallLevel);
    pb::prefs().setInt(keys::kNewBallLevel, newBallLevel);
    BallThrower* balls = thrower();
    if (balls) balls->CreateBall(1, levelCappedAtTen());
    // Shows the price at the raised level: going from level 3 to 4, base 50 with a multiplier of 2
    // moves from 300 to 400.
    CalculatePrice(neededNewBallPrice, baseNewBallPrice, newBallLevel, newBallPriceText,
                   nbFreeImage);
    // The tutorial advances only once the board has balls to merge; until then its target stays on
    // this button.
    if (tutorialRuns() && balls && balls->MergeCheck())
        if (TutorialManager* t = tutorial()) t->IncreaseStage();
}

// The board is tested before the price, so with nothing to merge there is neither a sale nor a
// video offer, and a paid merge has balls to work on.
void IncrementalManager::MergeBallBtn() {
    BallThrower* balls = thrower();
    if (!balls || !balls->MergeCheck()) return;
    Vibration::LightPulse();
    CalculatePrice(neededMergeBallPrice, baseMergeBallPrice, mergeBallLevel, mergeBallPriceText,
                   mbFreeImage);
    if (money < neededMergeBallPrice) {
        askForRewardedVideo(AdManager::RewardType::incrementalMergeBall);
        return;
    }
    if (tutorialRuns()) {
        if (!tutorialTargets(2)) return;
        // The target test above succeeded, so a tutorial manager exists and the pointer needs no
        // test of its own.
        tutorial()->IncreaseStage();
    }
    PayAndShow(neededMergeBallPrice);
    mergeBallLevel = countUp(mergeBallLevel);
    pb::prefs().setInt(keys::kMergeBallLevel, mergeBallLevel);
    balls->MergeBall();
    CalculatePrice(neededMergeBallPrice, baseMergeBallPrice, mergeBallLevel, mergeBallPriceText,
                   mbFreeImage);
}

// Needs no check of the board, unlike the other two. The tutorial advances before the payment,
// once the price is known to be covered.
void IncrementalManager::NewRopeBtn() {
    CalculatePrice(neededNewRopePrice, baseNewRopePrice, newRopeLevel, newRopePriceText,
                   nrFreeImage);
    if (money < neededNewRopePrice) {
        askForRewardedVideo(AdManager::RewardType::incrementalNewRope);
        return;
    }
    Vibration::LightPulse();
    if (tutorialRuns()) {
        if (!tutorialTargets(3)) return;
        tutorial()->IncreaseStage();
    }
    PayAndShow(neededNewRopePrice);
    newRopeLevel = countUp(newRopeLevel);
    pb::prefs().setInt(keys::kNewRopeLevel, newRopeLevel);
    // Steps along with the rope level, which Start copied into this count.
    if (BallThrower* balls = thrower()) balls->ropeCount = countUp(balls->ropeCount);
    CalculatePrice(neededNewRopePrice, baseNewRopePrice, newRopeLevel, newRopePriceText,
                   nrFreeImage);
}

// Raises the shop level as a sale does, so the next ball costs more although this one was not paid
// for.
void IncrementalManager::NewBallBtnFree() {
    Vibration::LightPulse();
    newBallLevel = countUp(newBallLevel);
    pb::prefs().setInt(keys::kNewBallLevel, newBallLevel);
    if (BallThrower* balls = thrower()) balls->CreateBall(1, levelCappedAtTen());
    // A free ball leaves money unchanged, so Update would not refresh the label; this call does.
    CalculatePrice(neededNewBallPrice, baseNewBallPrice, newBallLevel, newBallPriceText,
                   nbFreeImage);
}

// Tests the board as the paid button does, so that the shop level rises only when a merge can take
// place.
void IncrementalManager::MergeBallBtnFree() {
    BallThrower* balls = thrower();
    if (!balls || !balls->MergeCheck()) return;
    Vibration::LightPulse();
    mergeBallLevel = countUp(mergeBallLevel);
    pb::prefs().setInt(keys::kMergeBallLevel, mergeBallLevel);
    balls->MergeBall();
    CalculatePrice(neededMergeBallPrice, baseMergeBallPrice, mergeBallLevel, mergeBallPriceText,
                   mbFreeImage);
}

// No money moves, yet the level and the price rise: from level 2 to 3, base 50 with a multiplier
// of 1 goes from 100 to 150.
void IncrementalManager::NewRopeBtnFree() {
    Vibration::LightPulse();
    newRopeLevel = countUp(newRopeLevel);
    pb::prefs().setInt(keys::kNewRopeLevel, newRopeLevel);
    if (BallThrower* balls = thrower()) balls->ropeCount = countUp(balls->ropeCount);
    CalculatePrice(neededNewRopePrice, baseNewRopePrice, newRopeLevel, newRopePriceText,
                   nrFreeImage);
}
