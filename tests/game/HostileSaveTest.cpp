// The play scene started on a saved game that no game would have written: each case puts one
// extreme value (or a value of the wrong type) under every key of one family of the saved
// state, then plays a minute with a fixed step: the shop's buttons pressed, delivered ropes
// dragged onto pins, offers watched (along the old reward line, then after a restart halfway
// along the new one) and the win panel's button taken. In every frame the game keeps its
// invariants:
// - no credit leaves money above its cap (money carried in above it stays until the first
//   credit, which brings it down to the cap); money and the level's earned total never go
//   below 0, and no purchase costs less than its base price at the level;
// - the balls owned stay within the board's bound, and the ropes within the bound of restored
//   ropes plus the ones the minute bought;
// - every handle stands on a pin of this board or on none, and every saved rope position names
//   pins of the board;
// - the log stays short: lines of a bounded length, and a bounded number of them (no line a
//   frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "../support/DeepJson.h"
#include "OfferSceneFixture.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "flow/GameManager.h"
#include "flow/SceneManagement.h"

namespace {

using gametest::kFrame;

constexpr int64_t kMoneyCap = 2'000'000'000;
// The longest log line: a line quotes only a short part of any saved value.
constexpr size_t kLongestLine = 400;
// Log lines in a minute of play at most: one per bad value read, never one a frame.
constexpr size_t kMostLines = 60;
// Ropes the minute can buy: one press of the rope button every four seconds.
constexpr size_t kRopesBought = 16;

// A value put under a key: an integer, or a text.
struct Saved {
    bool isText;
    int32_t number;
    std::string text;
    void put(pb::PreferenceStore& store, const std::string& key) const {
        if (isText)
            store.setString(key, text);
        else
            store.setInt(key, number);
    }
};

struct Value {
    std::string name;
    Saved saved;
};

// The values every family gets: integer extremes, and texts that no integer key should hold.
std::vector<Value> extremes() {
    return {
        {"Negative", {false, -1, {}}},
        {"Zero", {false, 0, {}}},
        {"IntMax", {false, INT32_MAX, {}}},
        {"IntMin", {false, INT32_MIN, {}}},
        {"TextNotANumber", {true, 0, "lots"}},
        {"TextNaN", {true, 0, "NaN"}},
        {"TextOfAMegabyte", {true, 0, std::string(1 << 20, '9')}},
        {"TextDeepJson", {true, 0, pbtest::nestedArrays(100000, "1")}},
    };
}

// A family of keys of the saved state and how a value goes under them.
struct Family {
    std::string name;
    std::function<void(pb::PreferenceStore&, const Saved&)> put;
    std::vector<Value> more;  // values of this family only
};

std::vector<Family> families() {
    return {
        {"BallCounts",
         [](pb::PreferenceStore& s, const Saved& v) {
             for (int n = 1; n <= 10; ++n) v.put(s, keys::ballCount(n));
         },
         {}},
        {"RopeKeys",
         [](pb::PreferenceStore& s, const Saved& v) {
             v.put(s, keys::kLoadedRopeCount);
             for (int i = 0; i < 4; ++i) {
                 s.setInt(keys::rope(i), 1);
                 v.put(s, keys::ropeHandle1(i));
                 v.put(s, keys::ropeHandle2(i));
             }
         },
         {}},
        {"RopeFlags",
         [](pb::PreferenceStore& s, const Saved& v) {
             s.setInt(keys::kLoadedRopeCount, 4);
             for (int i = 0; i < 4; ++i) {
                 v.put(s, keys::rope(i));
                 s.setInt(keys::ropeHandle1(i), 2 * i);
                 s.setInt(keys::ropeHandle2(i), 2 * i + 1);
             }
         },
         // Every rope saved on the same two pins.
         {{"AllOnPinsZeroAndOne", {false, 1, {}}}}},
        {"ShopLevels",
         [](pb::PreferenceStore& s, const Saved& v) {
             for (const char* key :
                  {keys::kNewBallLevel, keys::kNewRopeLevel, keys::kMergeBallLevel})
                 v.put(s, key);
         },
         {}},
        {"LevelNumber",
         [](pb::PreferenceStore& s, const Saved& v) { v.put(s, keys::kSceneSaved); },
         {{"Eleven", {false, 11, {}}}}},
        {"Money",
         [](pb::PreferenceStore& s, const Saved& v) { v.put(s, keys::kMoney); },
         {{"OneAboveTheCap", {false, kMoneyCap + 1, {}}}, {"AtTheCap", {false, kMoneyCap, {}}}}},
        {"EarnedTotal",
         [](pb::PreferenceStore& s, const Saved& v) { v.put(s, keys::kTotalMoneyText); },
         {{"TextInt64Max", {true, 0, "9223372036854775807"}},
          {"TextInt64Min", {true, 0, "-9223372036854775808"}},
          {"TextBeyond64Bits", {true, 0, "99999999999999999999"}},
          {"TextJustBelowTheTarget", {true, 0, "7999"}},
          {"TextNegative", {true, 0, "-5000"}},
          {"TextEmpty", {true, 0, ""}},
          {"TextTenMegabytes", {true, 0, std::string(10 << 20, '7')}}}},
        {"OldEarnedTotal",
         [](pb::PreferenceStore& s, const Saved& v) { v.put(s, keys::kTotalMoneyOld); },
         {}},
        {"GiftKeys",
         [](pb::PreferenceStore& s, const Saved& v) {
             v.put(s, keys::kPointSet);
             for (int i = 0; i < 10; ++i) {
                 v.put(s, keys::giftIndex(i));
                 v.put(s, keys::giftCreated(i));
                 v.put(s, keys::giftCount(i));
             }
         },
         {}},
        {"Settings",
         [](pb::PreferenceStore& s, const Saved& v) {
             for (const char* key :
                  {keys::kSoundOn, keys::kMusicOn, keys::kVibrationOn, keys::kLanguage})
                 v.put(s, key);
         },
         {{"Seven", {false, 7, {}}},
          {"TextOne", {true, 0, "1"}},
          {"TextUnknownLanguage", {true, 0, "fr"}},
          {"TextLanguageInCapitals", {true, 0, "EN"}},
          {"TextEmpty", {true, 0, ""}}}},
        {"OfferKeys",
         [](pb::PreferenceStore& s, const Saved& v) {
             for (const char* key :
                  {keys::kOfferLine, keys::kIsDoubleRope, keys::kIsBallGift,
                   keys::kFirstInterShowed, keys::kPopUpHighLevelBall, keys::kPopUpMoney,
                   keys::kPopUpExtraBall, keys::kPopUpBallClonerRope, keys::kPopUpDoubleIncome,
                   keys::kPopUpInfiniteLoop, keys::kPopUpRainbowBalls})
                 v.put(s, key);
         },
         {}},
    };
}

struct HostileSave {
    std::string name;  // family and value: "MoneyIntMax"
    std::function<void(pb::PreferenceStore&)> put;
};

std::vector<HostileSave> cases() {
    std::vector<HostileSave> all;
    for (const Family& family : families()) {
        std::vector<Value> values = extremes();
        values.insert(values.end(), family.more.begin(), family.more.end());
        for (const Value& value : values)
            all.push_back({family.name + value.name,
                           [put = family.put, saved = value.saved](pb::PreferenceStore& s) {
                               put(s, saved);
                           }});
    }
    return all;
}

void PrintTo(const HostileSave& c, std::ostream* os) {
    *os << c.name;
}

class HostileSavedGame : public gametest::OfferScene,
                         public testing::WithParamInterface<HostileSave> {
protected:
    void seed(pb::PreferenceStore& store) override {
        OfferScene::seed(store);
        GetParam().put(store);
    }

    void SetUp() override {
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (level < pb::log::Level::Warn) return;
            std::lock_guard<std::mutex> hold(logged_);
            lines_.emplace_back(line.substr(0, 2 * kLongestLine));
            lineLengths_.push_back(line.size());
        });
        gametest::OfferScene::SetUp();
        // The gift boxes take part (the offer scene sets them aside).
        if (GiftManager* gifts = ReferansHolder::instance.get()->giftManager.get())
            gifts->gameObject()->setActive(true);
        // Everything that runs on a clock comes within the minute.
        RemoteManager& r = remote();
        r.offerFrequency = 5;
        r.ballonOfferFrequency = 10;
        r.giftBoxAppear = 4;
        r.useFirstInter = true;
        r.firstInterAppear = 8;
        r.interstitialFrequency = 20;
        startOfLoad();
    }
    void TearDown() override {
        gametest::OfferScene::TearDown();
        pb::log::setSink({});
    }

    // What the money check compares against, read again at each scene load.
    void startOfLoad() {
        const IncrementalManager* m = money();
        lastMoney_ = m ? m->money : 0;
        lastTotal_ = m ? m->totalMoney : 0;
        placed_.clear();
    }

    Pins* pins() const {
        ReferansHolder* registry = ReferansHolder::instance.get();
        return registry ? registry->pins.get() : nullptr;
    }

    void checkInvariants(const char* when) {
        SCOPED_TRACE(std::string(when) + " at " + std::to_string(engine->time().time()) + " s");
        if (const IncrementalManager* m = money()) {
            // A credit raises the total (or the money); spending only lowers the money.
            const bool credited = m->totalMoney != lastTotal_ || m->money > lastMoney_;
            if (credited) {
                EXPECT_LE(m->money, kMoneyCap)
                    << "a credit left money above the cap, from " << lastMoney_;
            }
            lastMoney_ = m->money;
            lastTotal_ = m->totalMoney;
            // Spending never goes below nothing, and credits only add to the level's total.
            EXPECT_GE(m->money, 0);
            EXPECT_GE(m->totalMoney, 0) << "the stage bar could never fill";
            // Each purchase costs at least its base price at this level (once the level has
            // ended the stored level number is already the next one's).
            const GameManager* game = GameManager::instance.get();
            const bool ended = game && game->levelEnd;
            const int64_t multiplier = SceneManagement::levelMultiplier();
            const std::pair<int32_t, int32_t> prices[] = {
                {m->neededNewBallPrice, m->baseNewBallPrice},
                {m->neededMergeBallPrice, m->baseMergeBallPrice},
                {m->neededNewRopePrice, m->baseNewRopePrice}};
            for (auto [needed, base] : prices) {
                if (!ended) {
                    EXPECT_GE(needed, std::min<int64_t>(int64_t{base} * multiplier, INT32_MAX));
                }
            }
        }
        const BallThrower* balls = thrower();
        ASSERT_TRUE(balls);
        size_t owned = 0;
        for (const auto& group : balls->BallGroups()) owned += group.get().size();
        EXPECT_LE(owned, static_cast<size_t>(BallThrower::kMaxBalls));
        EXPECT_LE(balls->ropes.size(), static_cast<size_t>(BallThrower::kMaxRopes) + kRopesBought);

        const Pins* list = pins();
        for (const auto& ref : balls->ropes) {
            const pb::GameObject* go = ref.get();
            const Rope* rope = go ? go->getComponent<Rope>() : nullptr;
            if (!rope) continue;
            for (const auto& h : rope->handles) {
                const pb::Transform* t = h.get();
                const Handle* handle = t ? t->gameObject()->getComponent<Handle>() : nullptr;
                const pb::GameObject* pin = handle ? handle->currentPin.get() : nullptr;
                if (!pin) continue;
                ASSERT_TRUE(list) << "a handle on a pin of a board without a pin list";
                EXPECT_GE(list->indexOf(pin), 0) << "rope " << rope->index;
            }
        }
        // A rope the minute placed saved the pins it stands on (a seeded position may stand
        // until its rope is placed).
        const int pinCount = list ? static_cast<int>(list->pins.size()) : 0;
        for (const auto& ref : balls->ropes) {
            const pb::GameObject* go = ref.get();
            const Rope* rope = go ? go->getComponent<Rope>() : nullptr;
            if (!rope || !rope->SetCheck() ||
                std::find(placed_.begin(), placed_.end(), rope->index) == placed_.end())
                continue;
            const int i = rope->index;
            EXPECT_EQ(pb::prefs().getInt(keys::rope(i), 0), 1) << "rope " << i;
            for (const std::string* key : {&keys::ropeHandle1(i), &keys::ropeHandle2(i)}) {
                const int at = pb::prefs().getInt(*key, 0);
                EXPECT_TRUE(at >= 0 && at < pinCount) << *key << " = " << at;
            }
        }
    }

    // A delivered rope waiting at its point, both handles off the pins.
    Rope* waitingRope() const {
        const pb::GameObject* go = thrower()->currentRope.get();
        Rope* rope = go ? go->getComponent<Rope>() : nullptr;
        return rope && !rope->FirstSetCeck() && rope->handles.size() == 2 ? rope : nullptr;
    }

    // Two free pins of the board a short way apart, or none.
    std::pair<pb::GameObject*, pb::GameObject*> freePins() const {
        const Pins* list = pins();
        if (!list) return {nullptr, nullptr};
        for (size_t a = 0; a < list->pins.size(); ++a)
            for (size_t b = a + 1; b < list->pins.size(); ++b) {
                pb::GameObject* pa = list->pins[a].get();
                pb::GameObject* pb2 = list->pins[b].get();
                if (!pa || !pb2) continue;
                const Pin* p = pa->getComponent<Pin>();
                const Pin* q = pb2->getComponent<Pin>();
                if (!p || !q || p->isFull || q->isFull) continue;
                const float d =
                    pb::distance(pa->transform()->position(), pb2->transform()->position());
                if (d > 1.5f && d <= 4.0f) return {pa, pb2};
            }
        return {nullptr, nullptr};
    }

    void drag(pb::Vec3 from, pb::Vec3 to) {
        engine->input().pointerDown(screenOf(from));
        step();
        for (int i = 1; i <= 6; ++i) {
            engine->input().pointerMove(screenOf(pb::lerp(from, to, static_cast<float>(i) / 6)));
            step();
        }
        engine->input().pointerUp(screenOf(to));
        step();
    }

    // Drags the rope's two handles onto two free pins, when there are such pins.
    void placeOnFreePins(Rope* rope) {
        auto [a, b] = freePins();
        if (!a || !b) return;
        const pb::Vec3 first = a->transform()->position();
        const pb::Vec3 second = b->transform()->position();
        // Frames pass while a handle is dragged: the rope and its handles are looked up again.
        const pb::Ref<pb::Transform> handles[2] = {rope->handles[0], rope->handles[1]};
        placed_.push_back(rope->index);
        for (int i = 0; i < 2; ++i) {
            const pb::Transform* handle = handles[i].get();
            if (!handle) return;
            drag(handle->position(), i == 0 ? first : second);
        }
    }

    void press(const std::string& path) {
        pb::GameObject* go = engine->find(path);
        if (!go || !go->activeInHierarchy()) return;
        click(path);
    }

    void step() {
        engine->frame(kFrame);
        checkInvariants("a frame");
    }

    // The frame in which a newly loaded scene starts: its money is read, not credited.
    void afterLoad() {
        engine->frame(kFrame);
        startOfLoad();
        checkInvariants("a scene load");
    }

    void playAMinute() {
        const double start = engine->time().time();
        bool restarted = false;
        int lastCycleStep = -1;
        while (engine->time().time() - start < 60 && !HasFailure()) {
            const double t = engine->time().time() - start;
            if (!restarted && t >= 30) {
                // A restart reads back what the first half saved.
                restarted = true;
                // The second half offers along the new reward line ("offerLine", the balloon),
                // the first along the old one ("isDoubleRope").
                remote().useNewRewards = true;
                engine->loadScene("Game");
                afterLoad();
                continue;
            }
            if (pb::GameObject* win = engine->find("Menu/MenuCanvas/WinUI");
                win && win->activeInHierarchy()) {
                press("Menu/MenuCanvas/WinUI/Card/NextLevelButton");
                afterLoad();
                continue;
            }
            // One action each second, in a cycle of four.
            const int cycleStep = static_cast<int>(t);
            if (cycleStep != lastCycleStep) {
                lastCycleStep = cycleStep;
                switch (cycleStep % 4) {
                    case 0:
                        press("Canvas/NewBallButton");
                        break;
                    case 1:
                        press("Canvas/MergeBallButton");
                        break;
                    case 2:
                        press("Canvas/NewRopeButton");
                        break;
                    default:
                        if (popUpOpen()) {
                            press(std::string(kCard) + "/WatchButton");
                        } else if (Rope* rope = waitingRope()) {
                            placeOnFreePins(rope);
                        }
                        break;
                }
                continue;
            }
            step();
        }
    }

    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> hold(logged_);
        return lines_;
    }
    std::vector<size_t> lineLengths() {
        std::lock_guard<std::mutex> hold(logged_);
        return lineLengths_;
    }

private:
    int32_t lastMoney_ = 0;  // as the last check saw them
    int64_t lastTotal_ = 0;
    std::vector<int> placed_;  // indices of the ropes placed since the scene loaded
    std::mutex logged_;
    std::vector<std::string> lines_;
    std::vector<size_t> lineLengths_;
};

TEST_P(HostileSavedGame, PlaysAMinuteWithinItsInvariants) {
    checkInvariants("the start");
    playAMinute();
    EXPECT_EQ(engine->activeSceneName(), "Game");
    const std::vector<std::string> logged = lines();
    const std::vector<size_t> lengths = lineLengths();
    for (size_t i = 0; i < logged.size(); ++i)
        EXPECT_LE(lengths[i], kLongestLine) << logged[i].substr(0, 200);
    std::string all;
    for (const std::string& line : logged) all += line.substr(0, 200) + "\n";
    EXPECT_LE(logged.size(), kMostLines) << all;
}

INSTANTIATE_TEST_SUITE_P(Families, HostileSavedGame, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<HostileSave>& info) {
                             return info.param.name;
                         });

}  // namespace
