// Order of the lifecycle calls, deferred destruction and references that go empty.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "pb/core/ExecutionOrder.h"

namespace {

// Records lifecycle calls as text and compares the record with the exact order expected. Probe and
// the smaller Early and Late write through note() into this one journal, each entry being name,
// call and frame number, as in "probe:Start@1". Spawner, Destroyer and Switcher act from inside
// Update, so that changes made in the middle of a frame can be observed. The journal and the
// execution order table outlive a single engine, so the fixture clears the first before a test and
// the second after it.
std::vector<std::string> journal;

void note(const std::string& who, const char* what) {
    journal.push_back(who + ":" + what + "@" + std::to_string(pb::engine().time().frameCount()));
}

class Probe : public pb::Behaviour<Probe> {
public:
    // Read at the moment of each call. On a live object Awake and OnEnable run inside
    // addComponent, before the caller can set a name, so they are noted as "probe"; on a template
    // the name is set first and the clone wakes with it.
    std::string name = "probe";
    void Awake() override { note(name, "Awake"); }
    void OnEnable() override { note(name, "OnEnable"); }
    void Start() override { note(name, "Start"); }
    void FixedUpdate() override { note(name, "FixedUpdate"); }
    void Update() override { note(name, "Update"); }
    void LateUpdate() override { note(name, "LateUpdate"); }
    void OnDisable() override { note(name, "OnDisable"); }
    void OnDestroy() override { note(name, "OnDestroy"); }
};

class Early : public pb::Behaviour<Early> {
public:
    void Start() override { note("early", "Start"); }
    void Update() override { note("early", "Update"); }
};
class Late : public pb::Behaviour<Late> {
public:
    void Start() override { note("late", "Start"); }
    void Update() override { note("late", "Update"); }
};

// Instantiates its template during Update of the given frame.
class Spawner : public pb::Behaviour<Spawner> {
public:
    pb::Ref<pb::GameObject> prefab;
    // Frames count from 1, so the default leaves one whole frame before the spawn.
    uint64_t atFrame = 2;
    pb::Ref<pb::GameObject> spawned;
    void Update() override {
        if (pb::engine().time().frameCount() == atFrame) spawned = pb::Instantiate(prefab.get());
    }
};

// Destroys its target in Update and checks it is still usable in LateUpdate.
class Destroyer : public pb::Behaviour<Destroyer> {
public:
    pb::Ref<pb::GameObject> target;
    bool usableInLateUpdate = false;
    void Update() override {
        if (pb::engine().time().frameCount() == 2) pb::Destroy(target.get());
    }
    void LateUpdate() override {
        // Checked in the same frame as the Destroy, since by the next frame the reference is
        // empty.
        if (pb::engine().time().frameCount() == 2) usableInLateUpdate = target.get() != nullptr;
    }
};

// Switches its targets on or off during its Update of frame 2.
class Switcher : public pb::Behaviour<Switcher> {
public:
    std::vector<pb::Ref<pb::GameObject>> targets;
    bool on = true;
    void Update() override {
        if (pb::engine().time().frameCount() != 2) return;
        for (auto& t : targets) t.get()->setActive(on);
    }
};

// A component type and one derived from it, for finding components by type.
class Plain : public pb::Behaviour<Plain> {};
// The second argument names the base, which makes a Special count as a Plain when components are
// looked up.
class Special : public pb::Behaviour<Special, Plain> {};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    // An order set by one test would otherwise decide the order in the tests that follow.
    void TearDown() override { pb::executionOrder::clear(); }
    std::vector<std::string> entries(const std::string& prefix) const {
        std::vector<std::string> out;
        for (auto& j : journal)
            if (j.rfind(prefix, 0) == 0) out.push_back(j);
        return out;
    }
};

TEST_F(LifecycleTest, AwakeAndEnableAtCreationStartBeforeTheFirstFrameCalls) {
    pb::Engine engine;
    auto* go = engine.createObject("obj");
    go->addComponent<Probe>();
    EXPECT_EQ(journal, (std::vector<std::string>{"probe:Awake@0", "probe:OnEnable@0"}));
    journal.clear();
    // 1/60 s does not fill a fixed step of 0.02 s; the second frame does.
    engine.frame(pbtest::kFrame);
    engine.frame(pbtest::kFrame);
    // Two frames add up to 0.033 s, which holds one fixed step, and that step comes ahead of the
    // frame's Update.
    EXPECT_EQ(journal, (std::vector<std::string>{"probe:Start@1", "probe:Update@1",
                                                 "probe:LateUpdate@1", "probe:FixedUpdate@2",
                                                 "probe:Update@2", "probe:LateUpdate@2"}));
}

TEST_F(LifecycleTest, ComponentInstantiatedDuringUpdateStartsBeforeItsFirstLateUpdate) {
    pb::Engine engine;
    auto* prefab = engine.createTemplate("prefab");
    prefab->addComponent<Probe>()->name = "clone";
    auto* spawner = engine.createObject("spawner")->addComponent<Spawner>();
    spawner->prefab = prefab;
    engine.frames(3);
    // Born during the Update of frame 2, the clone gets Start and LateUpdate in that frame but no
    // Update until frame 3. Three frames make 0.05 s, or two fixed steps; the first fell in frame
    // 2 before the clone existed, so it sees one.
    EXPECT_EQ(entries("clone"),
              (std::vector<std::string>{"clone:Awake@2", "clone:OnEnable@2", "clone:Start@2",
                                        "clone:LateUpdate@2", "clone:FixedUpdate@3",
                                        "clone:Update@3", "clone:LateUpdate@3"}));
    EXPECT_TRUE(spawner->spawned.get());
}

TEST_F(LifecycleTest, ExecutionOrderTableDecidesBetweenTypesCreationOrderWithin) {
    pb::executionOrder::set<Early>(-10);
    pb::executionOrder::set<Late>(10);
    pb::Engine engine;
    // Created in the reverse of the expected order, so that only the table can put Early first.
    engine.createObject("a")->addComponent<Late>();
    engine.createObject("b")->addComponent<Early>();
    engine.frame(pbtest::kFrame);
    // Both Starts come before either Update: the order applies within each kind of call, not to
    // one object's calls as a group.
    EXPECT_EQ(journal, (std::vector<std::string>{"early:Start@1", "late:Start@1", "early:Update@1",
                                                 "late:Update@1"}));
}

TEST_F(LifecycleTest, SceneLoadWakesInExecutionOrder) {
    pb::executionOrder::set<Early>(-10);
    pb::executionOrder::set<Probe>(5);
    pb::Engine engine;
    engine.registerScene("S", [&] {
        engine.createObject("p")->addComponent<Probe>();
        engine.createObject("e")->addComponent<Early>();
    });
    engine.loadScene("S");
    engine.frame(pbtest::kFrame);
    // Stops here if entries are missing, as the lines below index into the journal.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "probe:Awake@0");  // Early has no Awake; Probe wakes after the build
    // Early was created second but has the lower order, -10 against 5, so it starts first.
    EXPECT_EQ(journal[2], "early:Start@1");
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameThenEveryRefIsEmpty) {
    pb::Engine engine;
    auto* target = engine.createObject("target");
    target->addComponent<Probe>()->name = "target";
    auto* child = engine.createObject("child", target->transform());
    child->addComponent<Probe>()->name = "child";
    // Refs are taken before the destruction because the raw pointers must not be used after it.
    pb::Ref<pb::GameObject> targetRef(target), childRef(child);
    pb::Ref<Probe> probeRef(child->getComponent<Probe>());
    auto* d = engine.createObject("destroyer")->addComponent<Destroyer>();
    d->target = target;
    engine.frames(2);
    EXPECT_TRUE(d->usableInLateUpdate);
    EXPECT_FALSE(targetRef.get());
    EXPECT_FALSE(childRef.get());
    EXPECT_FALSE(probeRef.get());
    auto t = entries("target:On"), c = entries("child:On");
    // The Awake and OnEnable of these probes were noted under "probe", before they were renamed,
    // so the prefix finds only the two calls at the end.
    EXPECT_EQ(t, (std::vector<std::string>{"target:OnDisable@2", "target:OnDestroy@2"}));
    EXPECT_EQ(c, (std::vector<std::string>{"child:OnDisable@2", "child:OnDestroy@2"}));
}

TEST_F(LifecycleTest, DestroyWithADelayIsAScheduledDestroy) {
    pb::Engine engine;
    pb::Ref<pb::GameObject> ref(engine.createObject("x"));
    engine.destroy(ref.get(), 0.5f);
    engine.runFor(0.45);
    // 0.45 s of the 0.5 s delay have passed here; the next run brings the total to 0.51 s.
    EXPECT_TRUE(ref.get());
    engine.runFor(0.06);
    EXPECT_FALSE(ref.get());
}

TEST_F(LifecycleTest, ActivationFollowsTheHierarchy) {
    pb::Engine engine;
    auto* parent = engine.createObject("parent");
    auto* child = engine.createObject("child", parent->transform());
    child->addComponent<Probe>()->name = "child";
    journal.clear();
    parent->setActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    // Changes nothing that is running, since the parent is already off, but it keeps the child off
    // when the parent comes back.
    child->setActive(false);
    parent->setActive(true);
    // Only the parent's switching off was noted: neither the child's own switch nor the parent's
    // return caused a call.
    EXPECT_TRUE(journal.size() == 1 && journal[0] == "child:OnDisable@0");
    child->setActive(true);
    EXPECT_EQ(journal.back(), "child:OnEnable@0");
}

TEST_F(LifecycleTest, InactiveObjectWakesAtFirstActivationAndStartsThen) {
    pb::Engine engine;
    auto* go = engine.createObject("x");
    go->setActive(false);
    go->addComponent<Probe>();
    engine.frames(2);
    EXPECT_TRUE(journal.empty());
    go->setActive(true);
    // Both calls come inside setActive, between frames, so they bear the number of the last
    // finished frame; Start waits for frame 3.
    EXPECT_EQ(journal, (std::vector<std::string>{"probe:Awake@2", "probe:OnEnable@2"}));
    engine.frame(pbtest::kFrame);
    EXPECT_EQ(journal[2], "probe:Start@3");
}

// Only running components are walked; one switched on or off during a walk is called in that
// walk exactly when it comes later in creation order and is running when its turn comes.
TEST_F(LifecycleTest, ObjectsSwitchedDuringUpdateAreCalledFromTheirTurnOn) {
    pb::Engine engine;
    auto probe = [&](const char* name) {
        auto* go = engine.createObject(name);
        go->addComponent<Probe>()->name = name;
        return go;
    };
    // Creation order matters here: "before" precedes the switchers, while "after" and "leaving"
    // follow them, so their turns in the walk are still to come when the switching happens.
    auto* before = probe("before");
    auto* switchOn = engine.createObject("switchOn")->addComponent<Switcher>();
    auto* switchOff = engine.createObject("switchOff")->addComponent<Switcher>();
    switchOff->on = false;
    auto* after = probe("after");
    auto* leaving = probe("leaving");
    switchOn->targets = {before, after};
    switchOff->targets = {leaving};
    // Lets all the probes start in frame 1, so that frame 2 tests switching alone and not a first
    // Start.
    engine.frame(pbtest::kFrame);
    before->setActive(false);
    after->setActive(false);
    journal.clear();
    engine.frame(pbtest::kFrame);  // frame 2
    // Its turn had passed when it was switched on, so it misses this Update, yet it joins the
    // LateUpdate walk of the same frame.
    EXPECT_EQ(entries("before:Update"), std::vector<std::string>{});
    EXPECT_EQ(entries("after:Update"), std::vector<std::string>{"after:Update@2"});
    EXPECT_EQ(entries("leaving:Update"), std::vector<std::string>{});
    EXPECT_EQ(entries("before:LateUpdate"), std::vector<std::string>{"before:LateUpdate@2"});
    EXPECT_EQ(entries("after:LateUpdate"), std::vector<std::string>{"after:LateUpdate@2"});
    EXPECT_EQ(entries("leaving:LateUpdate"), std::vector<std::string>{});
    // Switched back and forth many times, each runs once a frame, in creation order.
    for (int i = 0; i < 5; ++i) {
        // A change only in the first round; "after" is really switched off and on each time and so
        // is enabled last, but must still run ahead of "leaving".
        leaving->setActive(true);
        after->setActive(false);
        after->setActive(true);
    }
    journal.clear();
    engine.frame(pbtest::kFrame);
    std::vector<std::string> updates;
    for (auto& j : journal)
        if (j.find(":Update@") != std::string::npos) updates.push_back(j);
    EXPECT_EQ(updates,
              (std::vector<std::string>{"before:Update@3", "after:Update@3", "leaving:Update@3"}));
}

// A component is found by its own type or any base, the first in the object's order; asking
// again (the answer is remembered per type) gives the same.
TEST_F(LifecycleTest, ComponentsAreFoundByTheirTypeOrABaseFirstInOrder) {
    pb::Engine engine;
    auto* go = engine.createObject("x");
    auto* probe = go->addComponent<Probe>();
    auto* special = go->addComponent<Special>();
    auto* plain = go->addComponent<Plain>();
    for (int again = 0; again < 2; ++again) {
        // Special was added before Plain and derives from it, so it is the first match for the
        // base type too.
        EXPECT_EQ(go->getComponent<Plain>(), special);
        EXPECT_EQ(go->getComponent<Special>(), special);
        EXPECT_EQ(go->getComponent<Probe>(), probe);
        // The transform is a component as well, and it stands ahead of those added later.
        EXPECT_EQ(go->getComponent<pb::Component>(), go->transform());
        EXPECT_EQ(go->getComponents<Plain>(), (std::vector<Plain*>{special, plain}));
        // A type that is not there must give null on the second asking too.
        EXPECT_EQ(go->getComponent<Early>(), nullptr);
    }
}

TEST_F(LifecycleTest, FindsByNamePathThroughInactiveChildrenButNotInactiveRoots) {
    pb::Engine engine;
    auto* menu = engine.createObject("Menu");
    auto* canvas = engine.createObject("MenuCanvas", menu->transform());
    auto* win = engine.createObject("WinUI", canvas->transform());
    win->setActive(false);
    // The last object on the path is inactive and is found all the same; only an inactive root,
    // tried at the end, hides what is below it.
    EXPECT_EQ(engine.find("Menu/MenuCanvas/WinUI"), win);
    EXPECT_EQ(engine.find("Menu/MenuCanvas/LoseUI"), nullptr);
    EXPECT_EQ(engine.find("Menu"), menu);
    menu->setActive(false);
    EXPECT_EQ(engine.find("Menu/MenuCanvas/WinUI"), nullptr);
}

TEST_F(LifecycleTest, FrameTimeIsCappedAndFixedStepsAreBounded) {
    pb::Engine engine;
    auto* go = engine.createObject("x");
    go->addComponent<Probe>();
    // Gets Start out of the way and leaves 1/60 s over towards the next fixed step.
    engine.frame(pbtest::kFrame);
    journal.clear();
    engine.frame(5.0);
    EXPECT_NEAR(engine.time().deltaTime(), 1.0 / 3.0, 1e-6);
    // The capped 1/3 s and the 1/60 s left over make 0.35 s, room for 17 steps of 0.02 s, yet 16
    // are expected: the steps in a frame have a bound of their own besides the cap on time.
    EXPECT_EQ(entries("probe:FixedUpdate").size(), 16u);
}

}  // namespace
