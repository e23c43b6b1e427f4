// Gift boxes in the real play scene: their places, their hits, restarts, the burst into the gift
// pop-up, the tutorial gate, and a gift count larger than the layout's places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "balls/BallBehaviour.h"
#include "content/Templates.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "flow/SceneManagement.h"
#include "offers/GiftBoxBehavior.h"
#include "offers/GiftManager.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/Animator.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/TextMesh.h"

namespace {

constexpr const char* kGiftPopUpLine = "pop-up: gift box offers asked for";

// Counts the gift pop-ups asked of the pop-up manager and the warnings, silencing the rest.
struct LogCapture {
    int giftPopUps = 0;
    std::vector<std::string> warnings;
    LogCapture() {
        pb::log::setLevel(pb::log::Level::Debug);
        pb::log::setSink([this](pb::log::Level level, std::string_view line) {
            if (line.find(kGiftPopUpLine) != std::string_view::npos) ++giftPopUps;
            if (level >= pb::log::Level::Warn) warnings.emplace_back(line);
        });
    }
    ~LogCapture() {
        pb::log::setSink({});
        pb::log::setLevel(pb::log::Level::Warn);
    }
    int warningsAbout(const std::string& word) const {
        return static_cast<int>(std::count_if(warnings.begin(), warnings.end(), [&](auto& w) {
            return w.find(word) != std::string::npos;
        }));
    }
};

// The play scene without balls of its own, so only the hits a test makes reach the boxes.
class GiftScene : public gametest::PlayScene {
protected:
    void seed(pb::PreferenceStore& store) override {
        gametest::PlayScene::seed(store);
        store.setInt(keys::ballCount(1), 0);
    }

    GiftManager* gifts() const { return ReferansHolder::instance.get()->giftManager.get(); }
    float giftTime() const { return RemoteManager::current().giftBoxAppear; }

    // The boxes on the board (a broken one is hidden at once).
    std::vector<GiftBoxBehavior*> shown() const {
        std::vector<GiftBoxBehavior*> out;
        for (pb::GameObject* root : engine->roots(engine->activeScene()))
            if (root->activeInHierarchy())
                if (auto* box = root->getComponent<GiftBoxBehavior>()) out.push_back(box);
        return out;
    }
    GiftBoxBehavior* onlyBox() const {
        auto boxes = shown();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? nullptr : boxes.front();
    }
    pb::Vec3 placeOf(int gift) const {
        GiftManager* m = gifts();
        return m
            ->spawnPoints[static_cast<size_t>(m->selectedPointIndexs[static_cast<size_t>(gift)])]
            .get()
            ->position();
    }
    int savedCount(int gift) const { return pb::prefs().getInt(keys::giftCount(gift), -1); }
    std::string counterOf(GiftBoxBehavior* box) const { return box->counterText.get()->text(); }

    // The play scene loaded again, as the restart button does (takes effect at once between
    // frames); the new scene has not yet run a frame.
    void restart() {
        engine->loadScene(SceneManagement::kPlayScene);
        ASSERT_TRUE(gifts());
    }
    // Waits for the next box; the one shown first waits the whole delay after the start check.
    GiftBoxBehavior* waitForBox() {
        engine->runFor(giftTime() + 0.3);
        return onlyBox();
    }
    void breakBox(GiftBoxBehavior* box) {
        for (int guard = 0; guard < 100 && box->collisonCount > 0; ++guard) box->CollisionBall();
    }
    // A level-1 ball let go just above a box, falling onto it.
    BallBehaviour* dropBallOn(GiftBoxBehavior* box) {
        pb::InstantiateArgs args;
        args.position = box->transform()->position() + pb::Vec3{0.05f, 1.4f, 0};
        pb::GameObject* go = pb::Instantiate(content::templates().ball.get(), args);
        auto* ball = go->getComponent<BallBehaviour>();
        ball->level = 1;
        auto* rb = go->getComponent<pb::Rigidbody>();
        rb->setKinematic(false);
        rb->setUseGravity(true);
        rb->setVelocity({0, -2, 0});
        return ball;
    }
    // Frames until the box's count drops or `seconds` pass.
    void runUntilHit(GiftBoxBehavior* box, double seconds) {
        const int before = box->collisonCount;
        for (int i = 0; i < static_cast<int>(seconds * 60) && box->collisonCount == before; ++i)
            engine->frame(gametest::kFrame);
    }
};

TEST_F(GiftScene, TheLevelsGiftsStandAtDistinctSavedPlacesOfTheLayout) {
    GiftManager* m = gifts();
    ASSERT_TRUE(m);
    // The places are the layout's gift points, in their order.
    pb::GameObject* flow = engine->find("SceneManagement");
    ASSERT_TRUE(flow);
    pb::GameObject* layout = flow->getComponent<SceneManagement>()->level.get();
    ASSERT_TRUE(layout);
    pb::Transform* points = layout->transform()->find(GiftManager::kGiftPoints);
    ASSERT_TRUE(points);
    ASSERT_EQ(m->spawnPoints.size(), points->childCount());
    for (size_t i = 0; i < points->childCount(); ++i)
        EXPECT_EQ(m->spawnPoints[i].get(), points->child(i));

    EXPECT_TRUE(m->checkOnce);
    EXPECT_EQ(pb::prefs().getInt(keys::kPointSet, 0), 1);
    ASSERT_EQ(static_cast<int>(m->selectedPointIndexs.size()), m->giftBoxCount);
    EXPECT_GE(m->giftBoxCount, 2);
    std::set<int> distinct;
    for (int i = 0; i < m->giftBoxCount; ++i) {
        const int point = m->selectedPointIndexs[static_cast<size_t>(i)];
        EXPECT_GE(point, 0);
        EXPECT_LT(point, static_cast<int>(m->spawnPoints.size()));
        EXPECT_EQ(pb::prefs().getInt(keys::giftIndex(i), -1), point);
        distinct.insert(point);
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), m->giftBoxCount);

    // Nothing before the delay, then gift 0 at its place with a drawn count in range.
    engine->runFor(giftTime() - 0.3);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(pb::prefs().getInt(keys::giftCreated(0), 0), 0);
    GiftBoxBehavior* box = waitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->index, 0);
    EXPECT_EQ(pb::prefs().getInt(keys::giftCreated(0), 0), 1);
    EXPECT_LT((box->transform()->position() - placeOf(0)).length(), 1e-4f);
    EXPECT_GE(box->collisonCount, m->giftBoxMinCount);
    EXPECT_LE(box->collisonCount, m->giftBoxMaxCount);
    EXPECT_EQ(savedCount(0), box->collisonCount);
    EXPECT_EQ(counterOf(box), std::to_string(box->collisonCount));
    EXPECT_TRUE(box->gameObject()->compareTag("GiftBox"));
    // Popped in and settled at full size.
    EXPECT_NEAR(box->transform()->localScale().x, 1.0f, 1e-3f);

    // A restart reads the places back rather than drawing new ones.
    const std::vector<int> before = m->selectedPointIndexs;
    restart();
    engine->frames(2);
    EXPECT_EQ(gifts()->selectedPointIndexs, before);
}

TEST_F(GiftScene, ARealBallCountsAHitAndShakesTheBox) {
    GiftBoxBehavior* box = waitForBox();
    ASSERT_TRUE(box);
    const int start = box->collisonCount;
    dropBallOn(box);
    runUntilHit(box, 2.0);
    ASSERT_EQ(box->collisonCount, start - 1);
    EXPECT_EQ(savedCount(0), start - 1);
    EXPECT_EQ(counterOf(box), std::to_string(start - 1));
    EXPECT_TRUE(box->myAnim.get()->isPlaying("Shake"));

    // The shake shows: the body wobbles, then stands straight again.
    pb::Transform* body = box->transform()->find("Body");
    ASSERT_TRUE(body);
    engine->frames(4);
    EXPECT_GT(std::fabs(body->localScale().x - 1.0f), 0.02f);
    engine->runFor(0.6);
    EXPECT_FALSE(box->myAnim.get()->isPlaying("Shake"));
    EXPECT_NEAR((body->localRotation() * pb::Vec3::right() - pb::Vec3::right()).length(), 0.0f,
                1e-3f);
}

TEST_F(GiftScene, ARealBallBreaksTheLastHitIntoTheGiftPopUpAndTheNextBoxComesLater) {
    LogCapture log;
    GiftBoxBehavior* box = waitForBox();
    ASSERT_TRUE(box);
    // One hit left, as after a few hits.
    box->collisonCount = 1;
    pb::GameObject* burst = box->particle.get();
    ASSERT_TRUE(burst);
    EXPECT_FALSE(burst->activeSelf());
    pb::Ref<pb::GameObject> boxObject(box->gameObject());
    pb::Ref<pb::GameObject> burstObject(burst);

    dropBallOn(box);
    runUntilHit(box, 2.0);
    ASSERT_EQ(box->collisonCount, 0);
    EXPECT_EQ(savedCount(0), 0);
    // Hidden at once; the burst plays on its own where the box stood.
    EXPECT_FALSE(boxObject.get()->activeInHierarchy());
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(burst->activeInHierarchy());
    EXPECT_EQ(burst->transform()->parent(), nullptr);
    EXPECT_TRUE(burst->getComponent<pb::ParticleSystem>()->isPlaying());
    EXPECT_EQ(log.giftPopUps, 0);

    // A second contact in the same moment finds it gone.
    box->CollisionBall();
    EXPECT_EQ(box->collisonCount, 0);

    engine->runFor(GiftBoxBehavior::kPopUpDelay - 0.1);
    EXPECT_EQ(log.giftPopUps, 0);
    engine->runFor(0.2);
    EXPECT_EQ(log.giftPopUps, 1);
    engine->runFor(GiftBoxBehavior::kLinger - GiftBoxBehavior::kPopUpDelay);
    EXPECT_FALSE(boxObject.get());
    EXPECT_FALSE(burstObject.get());

    // The next gift's delay started when the box broke.
    engine->runFor(giftTime() - GiftBoxBehavior::kLinger - 0.4);
    EXPECT_TRUE(shown().empty());
    GiftBoxBehavior* next = [&] {
        engine->runFor(0.6);
        return onlyBox();
    }();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->index, 1);
    EXPECT_LT((next->transform()->position() - placeOf(1)).length(), 1e-4f);
    EXPECT_EQ(log.giftPopUps, 1);
}

TEST_F(GiftScene, ARestartBringsABoxBackWithTheHitsItStillNeeded) {
    GiftBoxBehavior* box = waitForBox();
    ASSERT_TRUE(box);
    const int start = box->collisonCount;
    const pb::Vec3 place = box->transform()->position();
    box->CollisionBall();

    restart();
    // Already due: back after one frame, where it stood, with the hits it still needed.
    engine->frames(3);
    GiftBoxBehavior* again = onlyBox();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->index, 0);
    EXPECT_EQ(again->collisonCount, start - 1);
    EXPECT_EQ(savedCount(0), start - 1);
    EXPECT_EQ(counterOf(again), std::to_string(start - 1));
    EXPECT_LT((again->transform()->position() - place).length(), 1e-4f);
}

TEST_F(GiftScene, ABrokenBoxIsSkippedAfterARestartAndTheNextWaitsItsWholeDelay) {
    LogCapture log;
    GiftBoxBehavior* box = waitForBox();
    ASSERT_TRUE(box);
    breakBox(box);
    ASSERT_EQ(savedCount(0), 0);
    // Restarted before the pop-up came: it belonged to the old scene.
    restart();
    engine->runFor(giftTime() - 0.3);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(log.giftPopUps, 0);
    GiftBoxBehavior* next = waitForBox();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->index, 1);
    EXPECT_LT((next->transform()->position() - placeOf(1)).length(), 1e-4f);
    EXPECT_EQ(savedCount(0), 0);
}

TEST_F(GiftScene, EveryBrokenBoxAsksForTheGiftPopUpOnceAndTheLevelRunsOutOfBoxes) {
    LogCapture log;
    const int count = gifts()->giftBoxCount;
    for (int i = 0; i < count; ++i) {
        GiftBoxBehavior* box = waitForBox();
        ASSERT_TRUE(box) << i;
        EXPECT_EQ(box->index, i);
        breakBox(box);
    }
    engine->runFor(giftTime() * 2);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(log.giftPopUps, count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(savedCount(i), 0) << i;

    // A restart of a level whose boxes all broke shows none.
    restart();
    engine->runFor(giftTime() * 2);
    EXPECT_TRUE(shown().empty());
}

TEST_F(GiftScene, AStoredCountOfZeroKeepsThatGiftFromComingBack) {
    pb::prefs().setInt(keys::giftCreated(0), 1);
    pb::prefs().setInt(keys::giftCount(0), 0);
    pb::prefs().setInt(keys::giftCreated(1), 1);
    pb::prefs().setInt(keys::giftCount(1), 3);
    restart();
    engine->frames(4);
    GiftBoxBehavior* box = onlyBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->index, 1);
    EXPECT_EQ(box->collisonCount, 3);
}

struct GateRow {
    int tutorialMode;
    bool isTutorial;
    bool shows;
};

class GiftGate : public GiftScene, public ::testing::WithParamInterface<GateRow> {};

TEST_P(GiftGate, BoxesComeOnlyWhereTheTutorialModeAllows) {
    const GateRow& row = GetParam();
    RemoteManager::instance.get()->tutorialMode = row.tutorialMode;
    restart();
    GameManager::instance.get()->isTutorial = row.isTutorial;
    engine->runFor(giftTime() + 5);
    EXPECT_EQ(gifts()->checkOnce, row.shows);
    EXPECT_EQ(shown().size(), row.shows ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(TutorialModes, GiftGate,
                         ::testing::Values(GateRow{0, false, true}, GateRow{0, true, true},
                                           GateRow{1, false, true}, GateRow{1, true, false},
                                           GateRow{2, false, false}, GateRow{2, true, false},
                                           GateRow{-1, false, false}),
                         [](const auto& info) {
                             return gametest::tutorialGateName(info.param.tutorialMode,
                                                               info.param.isTutorial);
                         });

TEST_F(GiftScene, UnderTutorialModeOneTheFirstBoxComesItsDelayAfterTheTutorialEnds) {
    RemoteManager::instance.get()->tutorialMode = 1;
    restart();
    GameManager::instance.get()->isTutorial = true;
    engine->runFor(giftTime() * 3);
    EXPECT_FALSE(gifts()->checkOnce);
    EXPECT_TRUE(shown().empty());

    GameManager::instance.get()->isTutorial = false;
    engine->runFor(giftTime() - 0.3);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(waitForBox());
}

TEST_F(GiftScene, MoreGiftsThanPlacesAreCutToThePlacesWithOneWarning) {
    LogCapture log;
    pb::prefs().deleteKey(keys::kPointSet);
    restart();
    GiftManager* m = gifts();
    m->giftBoxCount = 9;  // the layout has five places
    engine->frames(3);
    const int places = static_cast<int>(m->spawnPoints.size());
    ASSERT_GT(places, 0);
    EXPECT_EQ(m->giftBoxCount, places);
    EXPECT_EQ(log.warningsAbout("gift"), 1);
    // Every place is used once.
    std::vector<int> drawn = m->selectedPointIndexs;
    std::sort(drawn.begin(), drawn.end());
    std::vector<int> all(static_cast<size_t>(places));
    for (int i = 0; i < places; ++i) all[static_cast<size_t>(i)] = i;
    EXPECT_EQ(drawn, all);
}

TEST_F(GiftScene, ASavedPlaceTheLayoutLacksGivesWayToAFreePlace) {
    LogCapture log;
    const int places = static_cast<int>(gifts()->spawnPoints.size());
    pb::prefs().setInt(keys::giftIndex(0), 40);
    pb::prefs().setInt(keys::giftIndex(1), -3);
    pb::prefs().setInt(keys::giftIndex(2), 1);
    restart();
    engine->frames(3);
    std::vector<int> got = gifts()->selectedPointIndexs;
    ASSERT_EQ(got.size(), 3u);
    std::set<int> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), 3u);
    for (int p : got) {
        EXPECT_GE(p, 0);
        EXPECT_LT(p, places);
    }
    EXPECT_EQ(got[2], 1);
    EXPECT_EQ(log.warningsAbout("gift"), 2);
    // The repaired places are kept.
    EXPECT_EQ(pb::prefs().getInt(keys::giftIndex(0), -1), got[0]);
    EXPECT_EQ(pb::prefs().getInt(keys::giftIndex(1), -1), got[1]);
}

// The drawn count covers the whole range, ends included; equal ends give exactly that count.
TEST_F(GiftScene, HitCountsAreDrawnFromTheWholeRange) {
    struct Range {
        int fewest, most;
    };
    for (Range r : {Range{4, 8}, Range{3, 3}}) {
        std::set<int> seen;
        for (int run = 0; run < 40; ++run) {
            for (int i = 0; i < 3; ++i) {
                pb::prefs().deleteKey(keys::giftCreated(i));
                pb::prefs().deleteKey(keys::giftCount(i));
            }
            pb::prefs().setInt(keys::giftCreated(0), 1);
            restart();
            gifts()->giftBoxMinCount = r.fewest;
            gifts()->giftBoxMaxCount = r.most;
            engine->frames(3);
            GiftBoxBehavior* box = onlyBox();
            ASSERT_TRUE(box);
            seen.insert(box->collisonCount);
        }
        EXPECT_EQ(*seen.begin(), r.fewest);
        EXPECT_EQ(*seen.rbegin(), r.most);
        EXPECT_EQ(static_cast<int>(seen.size()), r.most - r.fewest + 1);
    }
}

}  // namespace
