// The pool manager: the warm-up spread over frames, the ring of handed-out objects, the life
// timers and requests made before a pool exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/IPoolObject.h"
#include "flow/PoolManager.h"
#include "pb/core/Engine.h"
#include "pb/core/Transform.h"
#include "pb/render/ParticleSystem.h"

namespace {

// Runs a pool manager in a bare engine, without the game's scenes, and steps it frame by frame.
// Each test makes a manager with one pool, lets frames pass for the warm-up, then asks for objects
// by tag and looks at which one comes back, where it stands and whether it is active. A probe on
// the pooled template counts the manager's calls on each copy. Requests give null until the
// warm-up has finished, so the number of frames before the first request matters.
constexpr double kFrame = 1.0 / 60.0;

// Counts the pool's calls on its objects.
class PoolProbe : public pb::Behaviour<PoolProbe>, public IPoolObject {
public:
    int spawned = 0;
    int got = 0;
    void OnObjectSpawn() override { ++spawned; }
    void OnObjectGet() override { ++got; }
};

class PoolTest : public ::testing::Test {
protected:
    // A pool manager with one pool of `count` particle effects, not started yet.
    PoolManager* makeManager(int count, std::string tag = "fx") {
        pb::GameObject* fx = engine.createTemplate("Fx");
        fx->addComponent<pb::ParticleSystem>();
        fx->addComponent<PoolProbe>();
        pb::GameObject* go = engine.createObject("PoolManager");
        auto* manager = go->addComponent<PoolManager>();
        PoolManager::Pool pool;
        pool.Tag = std::move(tag);
        pool.ObjectPrefab = fx;
        pool.ObjectCount = count;
        // The pool is added after the component but before any frame runs; the warm-up starts with
        // the first frame and finds it there.
        manager->Pools.push_back(pool);
        return manager;
    }
    // Built objects are children of the manager, so the child count shows the progress before the
    // pool has its dictionary entry.
    static size_t built(PoolManager* m) { return m->transform()->childCount(); }

    // Each test gets a new fixture and so an engine of its own.
    pb::Engine engine;
};

TEST_F(PoolTest, WarmUpBuildsThirtyPerFrameAfterTheFirstObject) {
    struct Case {
        int count;
        std::vector<size_t> builtAfterFrame;  // objects built after frames 1, 2, ...
        int readyFrame;                       // first frame after which the pool is ready
    };
    // The first frame builds one object and later frames up to thirty. For 60 that is 1, 30 and
    // 29, and the short last batch makes the pool ready in the same frame. For 61 it is 1, 30 and
    // 30; after a full batch the pool is ready only one frame later. A pool of 1 likewise has to
    // wait for frame 2.
    const Case cases[] = {
        {60, {1, 31, 60, 60}, 3},
        {61, {1, 31, 61, 61}, 4},
        {1, {1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        PoolManager* manager = makeManager(c.count, "fx" + std::to_string(c.count));
        pb::Ref<PoolManager> ref = manager;
        const std::string tag = "fx" + std::to_string(c.count);
        for (size_t f = 0; f < c.builtAfterFrame.size(); ++f) {
            engine.frame(kFrame);
            EXPECT_EQ(built(ref.get()), c.builtAfterFrame[f]) << "frame " << f + 1;
            // Both sides are truth values, so the entry must be absent before the ready frame as
            // well as present from it on.
            EXPECT_EQ(ref.get()->PoolDictionary.count(tag) == 1,
                      static_cast<int>(f + 1) >= c.readyFrame)
                << "frame " << f + 1;
        }
        EXPECT_EQ(ref.get()->PoolDictionary.at(tag).size(), static_cast<size_t>(c.count));
        for (size_t i = 0; i < built(ref.get()); ++i) {
            pb::GameObject* obj = ref.get()->transform()->child(i)->gameObject();
            EXPECT_FALSE(obj->activeSelf());
            EXPECT_EQ(obj->getComponent<PoolProbe>()->spawned, 1);
        }
        pb::Destroy(ref.get()->gameObject());
        // The destruction is carried out in this frame, so the next case's manager does not start
        // as a duplicate of this one.
        engine.frame(kFrame);
    }
}

TEST_F(PoolTest, HandsOutInTurnPlacedAndActive) {
    PoolManager* manager = makeManager(2);
    engine.frames(3);
    pb::Ref<PoolManager> ref = manager;
    ASSERT_EQ(PoolManager::Instance.get(), manager);

    std::vector<pb::ParticleSystem*> got;
    const pb::Vec3 places[] = {{1, 2, 3}, {4, 5, 6}, {-1, -2, -3}};
    for (const pb::Vec3& p : places) {
        // No frame runs between the three requests, so no life timer ends. The third request
        // therefore takes the first object again while it is still active, and moves it to the
        // third place.
        auto* ps = PoolManager::Instance.get()->GetObjectFromPool<pb::ParticleSystem>(
            "fx", p, std::nullopt, 2);
        ASSERT_TRUE(ps);
        EXPECT_TRUE(ps->gameObject()->activeSelf());
        EXPECT_NEAR(ps->transform()->position().x, p.x, 1e-4);
        EXPECT_NEAR(ps->transform()->position().z, p.z, 1e-4);
        got.push_back(ps);
    }
    EXPECT_NE(got[0], got[1]);
    EXPECT_EQ(got[0], got[2]);
    EXPECT_EQ(got[0]->gameObject()->getComponent<PoolProbe>()->got, 2);
    EXPECT_EQ(got[1]->gameObject()->getComponent<PoolProbe>()->got, 1);
    // A handed-out object stays in the ring, so its size does not shrink with use.
    EXPECT_EQ(ref.get()->PoolDictionary.at("fx").size(), 2u);
}

TEST_F(PoolTest, FirstTimerCutsASecondUseShort) {
    makeManager(1);
    engine.frames(3);
    PoolManager* manager = PoolManager::Instance.get();
    auto* first =
        manager->GetObjectFromPool<pb::ParticleSystem>("fx", std::nullopt, std::nullopt, 1.0f);
    ASSERT_TRUE(first);
    pb::Ref<pb::GameObject> obj = first->gameObject();
    engine.runFor(0.5);
    auto* again =
        manager->GetObjectFromPool<pb::ParticleSystem>("fx", std::nullopt, std::nullopt, 5.0f);
    ASSERT_EQ(again, first);
    EXPECT_TRUE(obj.get()->activeSelf());
    // The second request at 0.5 s asked for 5 s, which would last until 5.5 s. At 1.1 s the object
    // is off all the same, because reuse does not cancel the timer already running.
    engine.runFor(0.6);  // the first timer ends, 1 s after the first hand-out
    EXPECT_FALSE(obj.get()->activeSelf());
}

TEST_F(PoolTest, RequestBeforeThePoolIsBuiltGivesNothing) {
    makeManager(3);
    engine.frame(kFrame);  // object 0 only; the pool is not ready
    PoolManager* manager = PoolManager::Instance.get();
    ASSERT_TRUE(manager);
    EXPECT_EQ(
        manager->GetObjectFromPool<pb::ParticleSystem>("fx", pb::Vec3{1, 1, 1}, std::nullopt, 2),
        nullptr);
    EXPECT_EQ(
        manager->GetObjectFromPool<pb::ParticleSystem>("nothing", std::nullopt, std::nullopt, 2),
        nullptr);
    // A refused request must not switch on the object that is already built.
    for (size_t i = 0; i < manager->transform()->childCount(); ++i)
        EXPECT_FALSE(manager->transform()->child(i)->gameObject()->activeSelf());
    // This frame builds the remaining two, fewer than thirty, so the pool is ready at once.
    engine.frame(kFrame);
    EXPECT_TRUE(
        manager->GetObjectFromPool<pb::ParticleSystem>("fx", std::nullopt, std::nullopt, 2));
}

TEST_F(PoolTest, ALaterDuplicateStaysUnregistered) {
    PoolManager* first = makeManager(1, "a");
    PoolManager* second = makeManager(1, "b");
    EXPECT_EQ(PoolManager::Instance.get(), first);
    pb::Destroy(first->gameObject());
    engine.frame(kFrame);
    // The second manager does not move up when the first is gone; the instance stays empty.
    EXPECT_EQ(PoolManager::Instance.get(), nullptr);
    (void)second;
}

}  // namespace
