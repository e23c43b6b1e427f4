// Templates, Instantiate's component copy with reference remapping, and scene loads.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Builds small object trees in a fresh engine for each test, clones, reparents or reloads them,
// and compares the result with values worked out by hand. Holder carries the sorts of field a
// clone has to deal with: a plain number, references into its own tree, one to itself and one to
// an object outside. Ticker shows whether a running routine comes along with a copy, and Counter
// counts destructions through a static that outlives the engine. The scene test depends on where
// loadScene is called from: outside a frame it acts at once, inside one it waits for that frame's
// end.
class Holder : public pb::Behaviour<Holder> {
public:
    int number = 0;
    pb::Ref<pb::GameObject> child;
    pb::Ref<pb::Transform> childTransform;
    std::vector<pb::Ref<pb::Transform>> handles;
    pb::Ref<pb::GameObject> outside;
    pb::Ref<Holder> self;
    int awakes = 0;
    void Awake() override { ++awakes; }
};

class Ticker : public pb::Behaviour<Ticker> {
public:
    int ticks = 0;
    // The first tick comes inside startRoutine, which runs the body up to its co_await; after that
    // there is one tick a frame.
    pb::Routine Count() {
        while (true) {
            ++ticks;
            co_await pb::NextFrame{};
        }
    }
};

TEST(Instantiate, ClonesTheTreeAndRemapsReferencesIntoIt) {
    pb::Engine engine;
    auto* outside = engine.createObject("outside");
    auto* prefab = engine.createTemplate("Rope");
    prefab->setTag("Rope");
    prefab->setLayer(3);
    auto* h1 = engine.createObject("Handle1", prefab->transform());
    auto* h2 = engine.createObject("Handle2", prefab->transform());
    h2->setActive(false);
    h1->transform()->setLocalPosition({1, 2, 0});
    auto* holder = prefab->addComponent<Holder>();
    holder->number = 7;
    holder->child = h1;
    holder->childTransform = h2->transform();
    // References inside a vector have to be remapped element by element, just like the single ones
    // above.
    holder->handles = {h1->transform(), h2->transform()};
    holder->outside = outside;
    holder->self = holder;
    EXPECT_EQ(holder->awakes, 0) << "templates never run";

    pb::InstantiateArgs at;
    at.position = pb::Vec3{5, 0, 0};
    auto* clone = engine.instantiate(prefab, at);
    auto* copy = clone->getComponent<Holder>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->awakes, 1) << "an active clone wakes inside Instantiate";
    EXPECT_EQ(copy->number, 7);
    EXPECT_EQ(clone->tag(), "Rope");
    EXPECT_EQ(clone->layer(), 3);
    // Looked up by name below the clone, so these are the copies of h1 and h2 that the remapped
    // references must point at.
    pb::GameObject* c1 = clone->transform()->find("Handle1")->gameObject();
    pb::GameObject* c2 = clone->transform()->find("Handle2")->gameObject();
    EXPECT_EQ(copy->child.get(), c1);
    EXPECT_EQ(copy->childTransform.get(), c2->transform());
    ASSERT_EQ(copy->handles.size(), 2u);
    EXPECT_EQ(copy->handles[0].get(), c1->transform());
    EXPECT_EQ(copy->handles[1].get(), c2->transform());
    EXPECT_EQ(copy->outside.get(), outside) << "references outside the tree are kept";
    EXPECT_EQ(copy->self.get(), copy);
    EXPECT_FALSE(c2->activeSelf()) << "an inactive child stays inactive";
    // The clone stands at (5, 0, 0) and the handle keeps its local (1, 2, 0), which makes (6, 2,
    // 0) in the world.
    EXPECT_TRUE(pb::nearlyEqual(c1->transform()->position(), {6, 2, 0}));
    // The original is untouched.
    EXPECT_EQ(holder->child.get(), h1);
}

TEST(Instantiate, CloneOfAnInactiveObjectIsInactiveAndDoesNotWake) {
    pb::Engine engine;
    auto* prefab = engine.createTemplate("Ball");
    prefab->setActive(false);
    prefab->addComponent<Holder>();
    auto* clone = engine.instantiate(prefab);
    EXPECT_FALSE(clone->activeSelf());
    EXPECT_EQ(clone->getComponent<Holder>()->awakes, 0);
    // Waking was only put off: the first activation brings the one Awake.
    clone->setActive(true);
    EXPECT_EQ(clone->getComponent<Holder>()->awakes, 1);
}

TEST(Instantiate, RoutinesOfTheOriginalAreNotCopied) {
    pb::Engine engine;
    auto* live = engine.createObject("live");
    auto* ticker = live->addComponent<Ticker>();
    ticker->startRoutine(ticker->Count());
    engine.frames(3);
    auto* copy = engine.instantiate(live)->getComponent<Ticker>();
    // Read after cloning, because the copy need not start from zero; what counts is that it stays
    // put over the next frames.
    int before = copy->ticks;
    engine.frames(3);
    EXPECT_EQ(copy->ticks, before);
    // One tick at the start, three frames before the clone and three after: 1 + 3 + 3 = 7.
    EXPECT_EQ(ticker->ticks, 7);
}

TEST(Instantiate, UnderAParentKeepsLocalValues) {
    pb::Engine engine;
    auto* parent = engine.createObject("parent");
    parent->transform()->setPosition({10, 0, 0});
    auto* prefab = engine.createTemplate("p");
    prefab->transform()->setLocalPosition({1, 1, 0});
    pb::InstantiateArgs under;
    under.parent = parent->transform();
    auto* clone = engine.instantiate(prefab, under);
    EXPECT_EQ(clone->transform()->parent(), parent->transform());
    // The template's local (1, 1, 0) is read relative to the parent at (10, 0, 0), giving (11, 1,
    // 0).
    EXPECT_TRUE(pb::nearlyEqual(clone->transform()->position(), {11, 1, 0}));
}

class Counter : public pb::Behaviour<Counter> {
public:
    // Shared by all Counters in the process, so a test must set it to 0 before it counts.
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

TEST(Scenes, LoadDestroysEverythingButSurvivorsAndTakesEffectAtTheEndOfTheFrame) {
    pb::Engine engine;
    int builds = 0;
    engine.registerScene("Game", [&] {
        ++builds;
        engine.createObject("board")->addComponent<Counter>();
    });
    engine.registerScene("Boot", [&] {
        auto* keeper = engine.createObject("keeper");
        keeper->addComponent<Holder>()->number = 42;
        engine.dontDestroyOnLoad(keeper);
        engine.createObject("loader")->addComponent<Counter>();
    });
    Counter::destroyed = 0;
    engine.loadScene("Boot");
    EXPECT_EQ(engine.activeSceneName(), "Boot");
    // A Ref goes empty when its object is destroyed, so it can be asked after the load, where a
    // raw pointer would dangle.
    pb::Ref<pb::GameObject> loader(engine.find("loader"));
    ASSERT_TRUE(loader.get());
    engine.frame(pbtest::kFrame);
    engine.loadScene("Game");  // outside a frame: at once
    EXPECT_FALSE(loader.get());
    EXPECT_EQ(Counter::destroyed, 1);
    auto* keeper = engine.find("keeper");
    ASSERT_TRUE(keeper);
    // The Game scene builds no keeper, so finding 42 here means the object from Boot came through
    // with its state.
    EXPECT_EQ(keeper->getComponent<Holder>()->number, 42);
    EXPECT_EQ(builds, 1);

    // Asked for during a frame, the reload happens at that frame's end.
    pb::Ref<pb::GameObject> board(engine.find("board"));
    class Reloader : public pb::Behaviour<Reloader> {
    public:
        void Update() override { pb::engine().loadScene("Game"); }
    };
    board.get()->addComponent<Reloader>();
    // One reload only: the Reloader dies with the old board, and the new board is built without
    // one.
    engine.frame(pbtest::kFrame);
    EXPECT_FALSE(board.get());
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(engine.find("board"));
    EXPECT_TRUE(engine.find("keeper"));
}

TEST(Scenes, UnknownSceneLogsAndLoadsAnEmptyOne) {
    pbtest::CaptureLog log;
    pb::Engine engine;
    engine.loadScene("Nowhere");
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(engine.roots(engine.activeScene()).empty());
}

TEST(Transforms, ParentingKeepsOrMovesTheWorldPlacement) {
    pb::Engine engine;
    auto* parent = engine.createObject("parent");
    parent->transform()->setPosition({2, 0, 0});
    parent->transform()->setLocalScale({2, 2, 2});
    parent->transform()->setRotation(pb::Quat::angleAxis(90, pb::Vec3::forward()));
    auto* a = engine.createObject("a");
    a->transform()->setPosition({3, 0, 0});
    a->transform()->setParent(parent->transform(), true);
    EXPECT_TRUE(pb::nearlyEqual(a->transform()->position(), {3, 0, 0}));
    // Under a parent of scale 2 the world scale stays 1 only if the local scale is changed to one
    // half.
    EXPECT_TRUE(pb::nearlyEqual(a->transform()->lossyScale(), {1, 1, 1}));
    auto* b = engine.createObject("b");
    b->transform()->setPosition({1, 0, 0});
    b->transform()->setParent(parent->transform(), false);
    // The local (1, 0, 0) is doubled to (2, 0, 0), turned 90 degrees about z to (0, 2, 0), then
    // moved by the parent's (2, 0, 0): (2, 2, 0).
    EXPECT_TRUE(pb::nearlyEqual(b->transform()->position(), {2, 2, 0}));
}

TEST(Transforms, LookAtAndRotateInWorldOrOwnSpace) {
    pb::Engine engine;
    auto* t = engine.createObject("t")->transform();
    t->lookAt({5, 0, 0});
    EXPECT_TRUE(pb::nearlyEqual(t->forward(), {1, 0, 0}));
    t->setRotation(pb::Quat::angleAxis(90, pb::Vec3::up()));  // forward now +x
    auto* u = engine.createObject("u")->transform();
    u->setRotation(t->rotation());
    t->rotate(pb::Vec3::forward(), 90, pb::Space::World);  // about world z
    u->rotate(pb::Vec3::forward(), 90, pb::Space::Self);   // about its own forward (+x)
    // A quarter turn about world z takes +x to +y; a turn about the object's own forward, checked
    // next, leaves forward where it was.
    EXPECT_TRUE(pb::nearlyEqual(t->forward(), {0, 1, 0}));
    EXPECT_TRUE(pb::nearlyEqual(u->forward(), {1, 0, 0}));
}

}  // namespace
