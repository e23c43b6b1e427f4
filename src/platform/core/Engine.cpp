/*
 * Runs the world of objects: scenes of object trees, the life of their components and the frame
 * that calls them. Attaching, activating, cloning or building leads to wake(), which calls Awake
 * and OnEnable and queues the Start that runPendingStarts() calls later. The enabled components
 * stand in phase lists, which forEachRunning() walks. A destroy() is queued and carried out near
 * the frame's end, followed by a requested scene load. Callbacks may change objects and components
 * at almost any point, so the loops around them hold Refs or ids and look again after each call.
 */
#include "pb/core/Engine.h"

#include <algorithm>
#include <cmath>

#include "pb/core/ExecutionOrder.h"
#include "pb/core/Log.h"
#include "pb/core/Routines.h"
#include "pb/input/Input.h"
#include "pb/physics/Physics.h"
#include "pb/resources/Resources.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/EventSystem.h"
#include "pb/ui/TextTable.h"
#include "platform/core/KillSwitch.h"

namespace pb {

Engine* Engine::current_ = nullptr;

namespace {
// The value of buildingScene_ while no scene builder runs.
constexpr SceneId kNoScene = -2;
// Slack for rounding in summed times: ten steps of 0.1 add up to slightly less than 1.0, and
// without the slack runFor(1.0, 0.1) would draw an eleventh frame.
constexpr double kStepEpsilon = 1e-9;
}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)), random_(config_.seed) {
    assert(!current_ && "only one engine runs at a time");
    current_ = this;
    locale_ = Locale::fromEnvironment();
    screenWidth_ = config_.screenWidth;
    screenHeight_ = config_.screenHeight;
    services_ = createServices(config_);
    audio_ = createAudio(config_.audio);
    // Both clocks read publishedTime_, which frame() stores once, right after it advances the
    // time, so they give one value throughout a frame.
    services_->events->setClock([this] { return publishedTime_.load(); });
    services_->prefs->setClock([this] { return publishedTime_.load(); });
    routines_ = std::make_unique<Routines>();
    tweens_ = std::make_unique<Tweens>();
    physics_ = std::make_unique<Physics>();
    input_ = std::make_unique<Input>();
    eventSystem_ = std::make_unique<EventSystem>();
    texts_ = std::make_unique<TextTable>();
    resources_ = std::make_unique<Resources>(
        config_.resourceDir.empty() ? std::string(PINBOUNCE_RESOURCE_DIR) : config_.resourceDir);
    // These two scenes last as long as the engine: applySceneLoad() leaves both out when it
    // unloads.
    scenes_[kPersistentScene] = Scene{"DontDestroyOnLoad", {}};
    scenes_[kTemplateScene] = Scene{"Templates", {}};
    // Objects created before any scene load (tests, tools) go to an untitled scene.
    activeScene_ = nextSceneId_++;
    scenes_[activeScene_] = Scene{"", {}};
}

Engine::~Engine() {
    if (!shutDown_) shutdown();
    // Live objects get OnDisable and OnDestroy, as at the end of a run; templates never woke.
    std::vector<SceneId> ids;
    for (auto& [id, scene] : scenes_) ids.push_back(id);
    for (SceneId id : ids) {
        // A copy, because removeNow() takes each root out of the scene's own list while this loop
        // runs.
        auto roots = scenes_[id].roots;
        for (GameObject* r : roots) removeNow(r);
    }
    // OnDisable and OnDestroy may have called destroy() during the removals above; what they
    // queued goes now.
    processDestroyQueue();
    services_->eventAnalytics->waitForDependencyCheck();
    // Cleared after the removals, so current_ still names this engine while their callbacks run.
    current_ = nullptr;
}

void Engine::shutdown() {
    shutDown_ = true;
    services_->prefs->flush();
}

// --- frame ---------------------------------------------------------------------------

void Engine::frame(double realDelta) {
    frameStats_.beginFrame();
    const auto frameStart = FrameStats::Clock::now();
    physicsSpent_ = {};
    inFrame_ = true;
    time_.realTime_ += realDelta;
    // While paused or behind a full-screen advertisement the game's time stands still, but the
    // frame still runs: Update and LateUpdate are called with a delta of 0, and the services and
    // the audio get the real delta.
    const bool frozen = paused_ || services_->ads->showingFullScreen();
    // A negative delta counts as 0 and a long one is cut. With a maximum of 0.1, a frame that took
    // 0.5 s moves the game by 0.1 s, so the game slows down rather than jumping ahead.
    double dt = frozen ? 0.0 : std::min(std::max(realDelta, 0.0), time_.maximumDeltaTime_);
    time_.deltaTime_ = dt;
    time_.time_ += dt;
    publishedTime_.store(time_.time_);
    ++time_.frameCount_;

    // Starts are run here, before Update and before LateUpdate, so that what woke in between takes
    // part in the next phase; forEachRunning() skips a component whose Start has not run.
    runPendingStarts();
    fixedSteps();

    services_->tick(realDelta);
    input_->beginFrame();
    if (input_->getKeyDown(Key::F)) frameStats_.toggleOverlay();
    eventSystem_->process(*input_);
    // A press over the user interface stays there; only one that misses it is cast into the
    // physics world.
    if (input_->getMouseButtonDown(0) && !eventSystem_->isPointerOverGameObject(-1)) {
        if (auto hit = physics_->raycastFromScreen(input_->mousePosition(), ~0u, 1e6f)) {
            if (GameObject* go = hit->gameObject(); go && go->activeInHierarchy()) {
                // The list is copied as Refs because an OnMouseDown may add, destroy or disable
                // components of the same object; each one is checked again just before its call.
                std::vector<Ref<Component>> targets;
                for (auto& c : go->components()) targets.emplace_back(c.get());
                for (auto& r : targets)
                    if (Component* c = r.get(); c && c->isActiveAndEnabled()) c->OnMouseDown();
            }
        }
    }

    runPendingStarts();
    forEachRunning(detail::kUpdate, [](Component* c) { c->Update(); });
    // Scheduled calls, routines and tweens run between Update and LateUpdate, in this order, so
    // LateUpdate sees what they changed in this frame.
    runScheduledCalls();
    routines_->resumeDue(time_.frameCount_, time_.time_);
    tweens_->update(dt);
    runPendingStarts();
    forEachRunning(detail::kLateUpdate, [](Component* c) { c->LateUpdate(); });

    // No phase walk is running any more, so objects can be deleted and the holes they leave in the
    // phase lists closed. The scene load comes after that, once the frame's own removals are done.
    processDestroyQueue();
    compactBuckets();
    if (pendingScene_) applySceneLoad();
    services_->prefs->tick(time_.time_);
    KillSwitch::instance().atFrameEnd(time_.time_);
    // Worked out again instead of taken from `frozen`, since a callback in this frame may have
    // paused the game or opened an advertisement.
    audio_->setSuspended(paused_ || services_->ads->showingFullScreen());
    audio_->advance(realDelta);
    inFrame_ = false;
    // The update is the frame's time without the physics steps.
    frameStats_.addPhase(FramePhase::Update, frameStart + physicsSpent_);
    // inFrame_ is already false here, so a loadScene() made from the hook is applied at once
    // instead of waiting for the next frame.
    if (renderHook_) renderHook_();
}

// Spends the frame's time in steps of one fixed length and carries the rest over: with steps of
// 0.02 s, a frame of 0.05 s runs two steps and leaves 0.01 s for the next frame.
void Engine::fixedSteps() {
    accumulator_ += time_.deltaTime_;
    const double fixed = time_.fixedDeltaTime_;
    // As many steps as the longest frame holds: 0.1 / 0.02 gives 5, where the 1e-6 keeps a
    // quotient of 4.9999999 from being cut to 4. One step is allowed even when the fixed step is
    // longer than the longest frame.
    const int maxSteps = std::max(1, static_cast<int>(time_.maximumDeltaTime_ / fixed + 1e-6));
    int steps = 0;
    while (accumulator_ + kStepEpsilon >= fixed && steps < maxSteps) {
        time_.inFixedStep_ = true;
        // Events of the previous step may have created components; their Start comes before their
        // first FixedUpdate.
        runPendingStarts();
        forEachRunning(detail::kFixedUpdate, [](Component* c) { c->FixedUpdate(); });
        const auto stepStart = FrameStats::Clock::now();
        physics_->step(static_cast<float>(fixed));
        frameStats_.addPhase(FramePhase::Physics, stepStart);
        physicsSpent_ += FrameStats::Clock::now() - stepStart;
        // Delivered after the physics time was taken, so the handlers' own time counts as update,
        // but before inFixedStep_ is cleared, so they still run as part of the step.
        physics_->deliverEvents();
        time_.inFixedStep_ = false;
        accumulator_ -= fixed;
        ++steps;
    }
    // Whole steps beyond the cap are dropped, not owed to later frames: 0.07 s left over at 0.02 s
    // a step keeps only 0.01 s.
    if (accumulator_ > fixed) accumulator_ = std::fmod(accumulator_, fixed);
    // The epsilon lets a step run up to 1e-9 s early, which can leave the accumulator just below
    // zero.
    if (accumulator_ < 0) accumulator_ = 0;
}

void Engine::runFor(double seconds, double dt, int maxFrames) {
    const double end = time_.time_ + seconds;
    // The end is measured in game time, which stands still while the game is paused, so maxFrames
    // is what ends the loop then.
    for (int i = 0; i < maxFrames && time_.time_ + kStepEpsilon < end; ++i) frame(dt);
}

void Engine::frames(int count, double dt) {
    for (int i = 0; i < count; ++i) frame(dt);
}

void Engine::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    if (paused) services_->prefs->flush();
    // At once: a hidden page runs no frame until it is shown again.
    audio_->setSuspended(paused_ || services_->ads->showingFullScreen());
}

template <typename F>
void Engine::forEachRunning(detail::Phase phase, F&& f) {
    for (auto& [order, bucket] : buckets_) {
        // Only what is enabled on active objects is listed, so inactive objects cost nothing
        // here. Indexing, not iterators: a component listed meanwhile is inserted in creation
        // order, and the walk's position moves with it (listPhase), so it is called in this
        // walk only when it comes after the one being called.
        detail::PhaseList& list = bucket.phases[phase];
        for (list.walk = 0; list.walk < list.items.size(); ++list.walk) {
            Component* c = list.items[list.walk].component;
            // A null entry is a hole that listPhases() left for a component disabled or removed
            // since the last compaction. The other tests are made just before each call, since the
            // callback before it may have changed them.
            if (!c || !c->started_ || !c->enabled_ || c->removing_ ||
                !c->gameObject_->activeInHierarchy_)
                continue;
            f(c);
        }
        // SIZE_MAX says that no walk is under way; listPhases() tests for it before it moves the
        // position.
        list.walk = SIZE_MAX;
    }
}

// --- components and objects ----------------------------------------------------------------

GameObject* Engine::newObject(std::string name, SceneId scene, Transform* parent) {
    // The object and its Transform are made together, and the Transform is the first component. It
    // is marked as awoken and given no bucket, so it takes no part in waking or in the phases.
    // With a parent, the parent's scene counts and `scene` is ignored.
    auto* go = new GameObject();
    go->name_ = std::move(name);
    go->id_ = ObjectDb::instance().add(go);
    go->scene_ = parent ? parent->gameObject()->scene_ : scene;
    auto t = std::make_unique<Transform>();
    t->gameObject_ = go;
    t->id_ = ObjectDb::instance().add(t.get());
    t->awoken_ = true;
    go->transform_ = t.get();
    go->components_.push_back(std::move(t));
    if (parent) {
        go->transform_->parent_ = parent;
        parent->children_.push_back(go->transform_);
    } else {
        // An object stands either in its parent's children or in its scene's root list, not in
        // both; detach() relies on this.
        sceneOf(go->scene_).roots.push_back(go);
    }
    // A template reads inactive whatever its own flag says, which keeps its components from
    // waking.
    go->activeInHierarchy_ = !go->isTemplate() && go->activeSelf_ &&
                             (!parent || parent->gameObject()->activeInHierarchy_);
    ++objectCount_;
    return go;
}

GameObject* Engine::createObject(std::string name, Transform* parent) {
    SceneId scene = buildingScene_ != kNoScene ? buildingScene_ : activeScene_;
    return newObject(std::move(name), scene, parent);
}

GameObject* Engine::createTemplate(std::string name) {
    return newObject(std::move(name), kTemplateScene, nullptr);
}

Engine::Scene& Engine::sceneOf(SceneId id) {
    auto it = scenes_.find(id);
    assert(it != scenes_.end());
    return it->second;
}

std::vector<GameObject*>& Engine::rootListOf(GameObject* go) {
    return sceneOf(go->scene_).roots;
}

Component* Engine::attachComponent(GameObject* go, std::unique_ptr<Component> component) {
    assert(go && component && !component->gameObject_);
    // Reserving an id and filling it are separate steps because instantiate() must know the new
    // ids before the components exist.
    return attachWithId(go, std::move(component), ObjectDb::instance().reserve());
}

Component* Engine::attachWithId(GameObject* go, std::unique_ptr<Component> component, ObjectId id) {
    Component* c = component.get();
    c->gameObject_ = go;
    c->id_ = id;
    ObjectDb::instance().fill(id, c);
    c->order_ = executionOrder::get(std::type_index(typeid(*c)));
    // The serial number is the order of creation. It decides between components of equal execution
    // order and keeps the phase lists sorted.
    c->serial_ = ++componentSerial_;
    go->components_.push_back(std::move(component));
    if (!go->isTemplate()) registerComponent(c);
    // On an active object Awake and OnEnable have run by the time this returns, unless a scene
    // build or an instantiate() is holding wakes back; then the component waits in
    // suspendedWakes_.
    if (go->activeInHierarchy_) {
        if (wakeSuspended_ > 0) {
            suspendedWakes_.push_back(c);
        } else {
            std::vector<Component*> one{c};
            wake(one);
        }
    }
    return c;
}

void Engine::registerComponent(Component* c) {
    auto& bucket = buckets_[c->order_];
    bucket.order = c->order_;
    // The component keeps the bucket's address, so a bucket must stay where it is for as long as
    // components point to it; compactBuckets() shortens the lists but leaves the buckets
    // themselves.
    c->bucket_ = &bucket;
    c->phases_ = c->phases();
}

void Engine::unregisterComponent(Component* c) {
    if (!c->bucket_) return;
    listPhases(c, false);
    c->bucket_ = nullptr;
}

// The flag and the phase lists change together. Callers do this before OnEnable or OnDisable, so a
// callback that switches the component again starts from a settled state.
void Engine::setEnableCalled(Component* c, bool on) {
    c->enableCalled_ = on;
    listPhases(c, on);
}

void Engine::listPhases(Component* c, bool on) {
    // Components of templates have no bucket and are not listed. Listing twice or unlisting twice
    // does nothing.
    if (!c->bucket_ || c->listed_ == on) return;
    c->listed_ = on;
    for (int p = 0; p < detail::kPhaseCount; ++p) {
        if (!(c->phases_ & (1u << p))) continue;
        detail::PhaseList& list = c->bucket_->phases[p];
        auto it = std::lower_bound(
            list.items.begin(), list.items.end(), c->serial_,
            [](const detail::PhaseList::Entry& e, uint64_t serial) { return e.serial < serial; });
        const bool present = it != list.items.end() && it->serial == c->serial_;
        if (!on) {
            assert(present && it->component == c);
            if (!present) continue;
            // The entry is emptied, not erased: a walk may be standing in this list, and erasing
            // would shift the components it has yet to call.
            it->component = nullptr;
            list.dirty = true;
        } else if (present) {
            it->component = c;  // back in its own hole
        } else {
            // Suppose the walk is at index 2. Inserting at 1 pushes the component being called to
            // 3, so the walk follows it; inserting at 3 changes nothing, and the new component is
            // reached in this walk.
            const auto pos = static_cast<size_t>(it - list.items.begin());
            list.items.insert(it, {c->serial_, c});
            // Inserted before the component being called: the walk goes on after that one.
            if (list.walk != SIZE_MAX && pos <= list.walk) ++list.walk;
        }
    }
}

// Must not run during a walk, because erasing shifts the entries without correcting the walk's
// position.
void Engine::compactBuckets() {
    for (auto& [order, bucket] : buckets_)
        for (detail::PhaseList& list : bucket.phases) {
            if (!list.dirty) continue;
            std::erase_if(list.items,
                          [](const detail::PhaseList::Entry& e) { return !e.component; });
            list.dirty = false;
        }
}

void Engine::queueStart(Component* c) {
    // Start comes once in a component's life: enabling it again later calls OnEnable but queues no
    // second Start.
    if (c->started_ || c->startQueued_) return;
    c->startQueued_ = true;
    pendingStarts_.emplace_back(c);
}

// Lower execution order goes first, then earlier creation. Each component gets its Awake and its
// OnEnable before the next one's Awake: with orders -10 and 0, the first is already enabled when
// the second awakes.
void Engine::wake(std::vector<Component*>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Component* a, const Component* b) {
        return a->order_ != b->order_ ? a->order_ < b->order_ : a->serial_ < b->serial_;
    });
    // Refs, since an Awake may destroy (later) or deactivate what follows.
    std::vector<Ref<Component>> refs(list.begin(), list.end());
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c || c->removing_ || !c->gameObject_->activeInHierarchy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        // The Awake may have removed this component, switched its object off or disabled it. A
        // component that is only disabled stays awoken and gets its OnEnable when it is enabled.
        c = r.get();
        if (!c || c->removing_ || !c->gameObject_->activeInHierarchy_) continue;
        // enableCalled_ keeps OnEnable and OnDisable in pairs, so a component that is listed twice
        // is enabled once.
        if (c->enabled_ && !c->enableCalled_) {
            setEnableCalled(c, true);
            c->OnEnable();
            queueStart(c);
        }
    }
}

void Engine::resumeWakes() {
    // Suspensions nest: an instantiate() inside a scene build leaves its wakes to the build, which
    // resumes them when the count is back at 0.
    if (wakeSuspended_ > 0 || suspendedWakes_.empty()) return;
    // Wake in order; a wake may suspend again (instantiate inside Awake), so loop.
    while (!suspendedWakes_.empty()) {
        std::vector<Component*> list;
        list.swap(suspendedWakes_);
        std::vector<Component*> live;
        for (Component* c : list)
            if (ObjectDb::instance().find(c->id_) == c) live.push_back(c);
        wake(live);
    }
}

void Engine::runPendingStarts() {
    auto eligible = [](const Component* c) {
        return c && c->startQueued_ && !c->started_ && !c->removing_ && c->awoken_ && c->enabled_ &&
               c->gameObject_->activeInHierarchy_;
    };
    // A Start may create or enable components that need their own Start, so rounds go on until
    // none is ready. Order holds within a round, not across rounds: a component made by a Start
    // waits for the next round even if its order is lower.
    while (true) {
        std::vector<Component*> ready;
        for (auto& r : pendingStarts_)
            if (Component* c = r.get(); eligible(c)) ready.push_back(c);
        if (ready.empty()) break;
        std::stable_sort(ready.begin(), ready.end(), [](const Component* a, const Component* b) {
            return a->order_ != b->order_ ? a->order_ < b->order_ : a->serial_ < b->serial_;
        });
        std::vector<Ref<Component>> refs(ready.begin(), ready.end());
        for (auto& r : refs) {
            Component* c = r.get();
            if (!eligible(c)) continue;
            // Set before the call, so a Start that disables and enables its own component does not
            // get queued again.
            c->started_ = true;
            c->startQueued_ = false;
            c->Start();
        }
        // Disabling clears startQueued_, so such entries are dropped here; queueStart() adds the
        // component again when it is next enabled.
        std::erase_if(pendingStarts_, [](const Ref<Component>& r) {
            Component* c = r.get();
            return !c || c->started_ || !c->startQueued_;
        });
    }
    std::erase_if(pendingStarts_, [](const Ref<Component>& r) {
        Component* c = r.get();
        return !c || c->started_ || !c->startQueued_;
    });
}

// Parents come before their children. instantiate() needs this to find the parent's clone, and
// removeNow() goes through the list backwards to delete children first.
void Engine::collectSubtree(GameObject* go, std::vector<GameObject*>& out) const {
    out.push_back(go);
    for (Transform* child : go->transform_->children_) collectSubtree(child->gameObject(), out);
}

void Engine::refreshActive(GameObject* go, bool parentActive, std::vector<GameObject*>& changed) {
    bool now = !go->isTemplate() && go->activeSelf_ && parentActive && !go->removing_;
    // The children depend on this object only through this value, so when it stays the same
    // nothing below can change and the walk stops.
    if (now == go->activeInHierarchy_) return;
    go->activeInHierarchy_ = now;
    changed.push_back(go);
    for (Transform* child : go->transform_->children_)
        refreshActive(child->gameObject(), now, changed);
}

// OnDisable goes only to components that had their OnEnable, but routines are stopped for the
// disabled ones too, since a routine may outlive the disabling of its component.
void Engine::deactivateComponents(const std::vector<GameObject*>& objects) {
    std::vector<Ref<Component>> refs;
    for (GameObject* go : objects)
        for (auto& c : go->components_) refs.emplace_back(c.get());
    for (auto& r : refs) {
        Component* c = r.get();
        if (!c) continue;
        if (c->enableCalled_) {
            setEnableCalled(c, false);
            c->OnDisable();
        }
        c = r.get();
        if (!c) continue;
        routines_->stopAll(c);
        c->startQueued_ = false;
    }
}

void Engine::setActive(GameObject* go, bool active) {
    if (go->activeSelf_ == active) return;
    go->activeSelf_ = active;
    // A template only keeps the flag. instantiate() copies it, and it takes effect in the clone.
    if (go->isTemplate() || go->removing_) return;
    settleActive(go);
}

void Engine::settleActive(GameObject* go) {
    Transform* parent = go->transform_->parent_;
    bool parentActive = !parent || parent->gameObject()->activeInHierarchy_;
    std::vector<GameObject*> changed;
    refreshActive(go, parentActive, changed);
    if (changed.empty()) return;
    // The changed objects all went the same way, as a child cannot become active under an object
    // that has just gone inactive, or the reverse. The object's new state therefore decides for
    // the whole list.
    if (go->activeInHierarchy_) {
        std::vector<Component*> list;
        for (GameObject* g : changed)
            for (auto& c : g->components_)
                if (c.get() != g->transform_) list.push_back(c.get());
        if (wakeSuspended_ > 0)
            suspendedWakes_.insert(suspendedWakes_.end(), list.begin(), list.end());
        else
            wake(list);
    } else {
        deactivateComponents(changed);
    }
}

void Engine::setComponentEnabled(Component* c, bool enabled) {
    if (c->enabled_ == enabled) return;
    c->enabled_ = enabled;
    // On an inactive object only the flag changes; wake() reads it when the object becomes active.
    if (!c->gameObject_->activeInHierarchy_ || c->removing_) return;
    if (enabled) {
        if (wakeSuspended_ > 0) {
            suspendedWakes_.push_back(c);
        } else {
            std::vector<Component*> one{c};
            wake(one);
        }
    } else if (c->enableCalled_) {
        // Unlike switching the object off, this leaves the component's routines and scheduled
        // calls running.
        setEnableCalled(c, false);
        c->startQueued_ = false;
        c->OnDisable();
    }
}

void Engine::setSceneRecursive(GameObject* go, SceneId scene) {
    go->scene_ = scene;
    for (Transform* child : go->transform_->children_)
        setSceneRecursive(child->gameObject(), scene);
}

// Afterwards the object is in no list at all: the caller must add it to a parent or a root list,
// or delete it.
void Engine::detach(GameObject* go) {
    Transform* t = go->transform_;
    if (t->parent_) {
        auto& siblings = t->parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), t));
        t->parent_ = nullptr;
    } else {
        auto& roots = rootListOf(go);
        auto it = std::find(roots.begin(), roots.end(), go);
        if (it != roots.end()) roots.erase(it);
    }
}

void Engine::reparent(Transform* t, Transform* parent, bool worldPositionStays) {
    GameObject* go = t->gameObject();
    if (parent == t->parent_) return;
    assert(!parent || !parent->isChildOf(t));
    assert(!parent || parent->gameObject()->isTemplate() == go->isTemplate());
    // Read before detach(), which cuts the link to the old parent that these world values are
    // worked out from.
    Vec3 pos = t->position(), lossy = t->lossyScale();
    Quat rot = t->rotation();
    detach(go);
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
        if (go->scene_ != parent->gameObject()->scene_)
            setSceneRecursive(go, parent->gameObject()->scene_);
    } else {
        rootListOf(go).push_back(go);
    }
    if (worldPositionStays) {
        if (parent) {
            t->localPosition_ = parent->inverseTransformPoint(pos);
            t->localRotation_ = (parent->rotation().inverse() * rot).normalized();
            Vec3 ps = parent->lossyScale();
            // Divides the world scale by the parent's: 6 under a parent of 2 becomes 3. Under a
            // parent scaled to nothing the result is 0 instead of infinity.
            auto d = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            t->localScale_ = {d(lossy.x, ps.x), d(lossy.y, ps.y), d(lossy.z, ps.z)};
        } else {
            t->localPosition_ = pos;
            t->localRotation_ = rot;
            t->localScale_ = lossy;
        }
    }
    t->touch();
    if (go->isTemplate() || go->removing_) return;
    // The new parent may differ in activity from the old one, so a move can itself call OnDisable,
    // or Awake and OnEnable.
    settleActive(go);
}

GameObject* Engine::instantiate(const GameObject* original, const InstantiateArgs& args) {
    assert(original);
    if (!original) return nullptr;
    // Holds wakes back until the whole clone stands, so an Awake in it finds its children and
    // neighbours complete.
    ++wakeSuspended_;
    std::vector<GameObject*> source;
    collectSubtree(const_cast<GameObject*>(original), source);

    SceneId scene = args.parent ? args.parent->gameObject()->scene_
                                : (buildingScene_ != kNoScene ? buildingScene_ : activeScene_);
    detail::RefRemap remap;
    std::unordered_map<const GameObject*, GameObject*> cloneOf;
    cloneOf.reserve(source.size());
    for (GameObject* s : source) {
        Transform* parent = nullptr;
        // The source list has parents first, so the parent's clone is already in the map.
        if (s != original) parent = cloneOf[s->transform_->parent_->gameObject()]->transform_;
        GameObject* c = newObject(s->name_, scene, parent);
        c->tag_ = s->tag_;
        c->layer_ = s->layer_;
        c->activeSelf_ = s->activeSelf_;
        c->activeInHierarchy_ = false;  // settled below, once the whole tree exists
        c->transform_->localPosition_ = s->transform_->localPosition_;
        c->transform_->localRotation_ = s->transform_->localRotation_;
        c->transform_->localScale_ = s->transform_->localScale_;
        c->transform_->touch();
        cloneOf[s] = c;
        // Pairs the ids of the source tree with those of the clone, so that a reference within the
        // tree can be led to its copy. What lies outside the tree is not in the map.
        remap.map[s->id().key()] = c->id();
        remap.map[s->transform_->id().key()] = c->transform_->id();
    }
    struct Pending {
        const Component* source;
        GameObject* target;
        ObjectId id;
    };
    std::vector<Pending> pending;
    for (GameObject* s : source)
        for (auto& comp : s->components_) {
            if (comp.get() == s->transform_) continue;
            // Components may refer to each other in both directions, so all the new ids are
            // reserved before the first one is copied.
            ObjectId id = ObjectDb::instance().reserve();
            remap.map[comp->id().key()] = id;
            pending.push_back({comp.get(), cloneOf[s], id});
        }
    // The copy constructors of Ref consult the map while the fields are copied.
    detail::tlsRemap = &remap;
    std::vector<std::pair<GameObject*, std::unique_ptr<Component>>> copies;
    copies.reserve(pending.size());
    for (auto& p : pending) copies.emplace_back(p.target, p.source->clone());
    // Reset before the copies are attached, so that Refs copied from here on are no longer
    // remapped.
    detail::tlsRemap = nullptr;
    for (size_t i = 0; i < pending.size(); ++i)
        attachWithId(copies[i].first, std::move(copies[i].second), pending[i].id);

    GameObject* root = cloneOf[original];
    Transform* rt = root->transform_;
    if (args.parent) {
        // The root was made without a parent and so stands in the scene's root list; it leaves
        // that list before the parent takes it. It keeps the copied local values, so without a
        // given position it stands to its new parent as the original stands to its own.
        detach(root);
        rt->parent_ = args.parent;
        args.parent->children_.push_back(rt);
    } else if (!args.position || !args.rotation) {
        // No parent: the clone stands where the original stands in the world.
        if (!args.position) rt->localPosition_ = original->transform_->position();
        if (!args.rotation) rt->localRotation_ = original->transform_->rotation();
    }
    // Done after the parent is set, because these are world values.
    if (args.position) rt->setPosition(*args.position);
    if (args.rotation) rt->setRotation(*args.rotation);
    rt->touch();

    std::vector<GameObject*> changed;
    bool parentActive = !args.parent || args.parent->gameObject()->activeInHierarchy_;
    refreshActive(root, parentActive, changed);
    // Components were attached while their objects still read inactive: wake the active ones.
    for (GameObject* g : changed)
        for (auto& c : g->components_)
            if (c.get() != g->transform_) suspendedWakes_.push_back(c.get());
    // At the outermost level the clone's Awake and OnEnable run before this function returns; its
    // Start waits for the next runPendingStarts().
    --wakeSuspended_;
    resumeWakes();
    return root;
}

void Engine::destroy(GameObject* go, float delay) {
    if (!go || go->removing_) return;
    if (delay > 0) {
        Ref<GameObject> ref(go);
        // The delay counts in game time. The call belongs to the object's id and not to a
        // component's, so cancelInvoke() on its components does not stop it, and it is dropped if
        // the object goes earlier.
        calls_.push_back({go->id(), "Destroy", time_.time_ + delay, ++callSerial_, [this, ref] {
                              if (GameObject* g = ref.get()) destroy(g);
                          }});
        return;
    }
    if (go->destroyPending_) return;
    std::vector<GameObject*> sub;
    collectSubtree(go, sub);
    // The whole subtree is marked, so destroying a child afterwards queues nothing more. The
    // objects stay active and keep getting their calls until the queue is processed.
    for (GameObject* g : sub) g->destroyPending_ = true;
    destroyQueue_.push_back(go->id());
}

void Engine::destroy(Component* c) {
    if (!c || c->removing_) return;
    assert(c != c->gameObject_->transform_ && "a transform goes with its object");
    // Queueing a component twice does no harm: once it is removed, its id is no longer found.
    destroyQueue_.push_back(c->id());
}

void Engine::processDestroyQueue() {
    while (!destroyQueue_.empty()) {
        // The queue holds ids, since removing one entry may delete another that comes later.
        // OnDestroy may queue more, so batches are taken until the queue stays empty.
        std::vector<ObjectId> batch;
        batch.swap(destroyQueue_);
        for (ObjectId id : batch) {
            Object* o = ObjectDb::instance().find(id);
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                removeNow(go);
            else
                removeComponentNow(static_cast<Component*>(o));
        }
    }
}

// Works in passes over the whole subtree: mark, OnDisable, OnDestroy, and only then detach and
// delete. While the callbacks run, the objects of the tree therefore still exist and can be
// reached.
void Engine::removeNow(GameObject* go) {
    if (go->removing_) return;
    std::vector<GameObject*> sub;
    collectSubtree(go, sub);
    std::vector<GameObject*> wasActive;
    for (GameObject* g : sub) {
        g->removing_ = true;
        g->destroyPending_ = true;
        // Noted before the flag is cleared, as the next pass needs to know which objects were
        // active.
        if (g->activeInHierarchy_) wasActive.push_back(g);
        g->activeInHierarchy_ = false;
    }
    for (GameObject* g : sub)
        for (auto& c : g->components_) c->removing_ = true;
    for (GameObject* g : wasActive)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            // Fetched by index because a callback may add a component, which can move the vector's
            // storage.
            Component* c = g->components_[i].get();
            if (c->enableCalled_) {
                setEnableCalled(c, false);
                c->OnDisable();
            }
        }
    for (GameObject* g : sub)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            routines_->stopAll(c);
            // A component that never awoke, such as one on a template or on an object that was
            // never active, gets no OnDestroy.
            if (c->awoken_ && c != g->transform_) c->OnDestroy();
        }
    detach(go);
    for (auto it = sub.rbegin(); it != sub.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_) {
            c->onRemove();
            unregisterComponent(c.get());
            // Taken out of the database before the memory is freed, so an id still held elsewhere
            // finds nothing.
            ObjectDb::instance().remove(c->id_);
        }
        g->components_.clear();
        ObjectDb::instance().remove(g->id_);
        delete g;
        --objectCount_;
    }
}

void Engine::removeComponentNow(Component* c) {
    if (c->removing_) return;
    c->removing_ = true;
    if (c->enableCalled_) {
        setEnableCalled(c, false);
        c->OnDisable();
    }
    routines_->stopAll(c);
    if (c->awoken_) c->OnDestroy();
    c->onRemove();
    unregisterComponent(c);
    ObjectDb::instance().remove(c->id_);
    // The list owns the component: erasing its entry deletes it, so `c` must not be used after
    // that.
    auto& list = c->gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

// Finds an object by a path such as "Canvas/Panel/Title": the first name is looked for among the
// roots, the others child by child. The active scene is searched first, then the remaining ones
// without the templates. The first root that matches is kept, so if it lacks the child the result
// is null even when another root of that name has it.
GameObject* Engine::find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    GameObject* current = nullptr;
    auto searchScene = [&](SceneId id) {
        auto it = scenes_.find(id);
        if (it == scenes_.end()) return;
        for (GameObject* r : it->second.roots)
            if (r->activeSelf_ && !r->removing_ && r->name_ == first) {
                current = r;
                return;
            }
    };
    searchScene(activeScene_);
    for (auto& [id, scene] : scenes_)
        if (!current && id != kTemplateScene && id != activeScene_) searchScene(id);
    while (current && slash != std::string_view::npos) {
        path = path.substr(slash + 1);
        slash = path.find('/');
        Transform* t = current->transform_->find(path.substr(0, slash));
        current = t ? t->gameObject() : nullptr;
    }
    return current;
}

void Engine::dontDestroyOnLoad(GameObject* go) {
    while (go->transform_->parent_) go = go->transform_->parent_->gameObject();
    if (go->scene_ == kPersistentScene || go->isTemplate()) return;
    // Detached while scene_ still names the old scene, because the root list is looked up by it.
    // The loop above climbed to the top, so the whole tree moves.
    detach(go);
    setSceneRecursive(go, kPersistentScene);
    sceneOf(kPersistentScene).roots.push_back(go);
}

std::vector<GameObject*> Engine::roots(SceneId scene) const {
    return rootList(scene);
}

const std::vector<GameObject*>& Engine::rootList(SceneId scene) const {
    // An unknown scene gives this shared empty list. Otherwise the reference is to the live list,
    // which changes as objects come and go and ends with its scene.
    static const std::vector<GameObject*> none;
    auto it = scenes_.find(scene);
    return it == scenes_.end() ? none : it->second.roots;
}

// --- scenes --------------------------------------------------------------------------------

void Engine::registerScene(std::string name, SceneBuilder builder) {
    sceneBuilders_[std::move(name)] = std::move(builder);
}

void Engine::loadScene(std::string name) {
    pendingScene_ = std::move(name);
    // Inside a frame or a scene build the load waits for a frame's end, and a later request
    // replaces an earlier one. Otherwise the new scene stands when this returns.
    if (!inFrame_ && buildingScene_ == kNoScene) applySceneLoad();
}

void Engine::applySceneLoad() {
    std::string name = std::move(*pendingScene_);
    // Cleared first, so that a request made by a callback further down counts as a new one.
    pendingScene_.reset();
    services_->prefs->flush();
    std::vector<SceneId> unload;
    for (auto& [id, scene] : scenes_)
        if (id != kPersistentScene && id != kTemplateScene) unload.push_back(id);
    for (SceneId id : unload) {
        auto roots = scenes_[id].roots;
        for (GameObject* r : roots) removeNow(r);
    }
    processDestroyQueue();
    compactBuckets();
    // Erased only after the removals, since detach() looks up each root list by its scene's id.
    for (SceneId id : unload) scenes_.erase(id);

    SceneId id = nextSceneId_++;
    scenes_[id] = Scene{name, {}};
    activeScene_ = id;
    activeSceneName_ = name;
    ++sceneLoads_;
    auto it = sceneBuilders_.find(name);
    if (it == sceneBuilders_.end()) {
        log::error("scene '" + name + "' is not registered; an empty scene was loaded");
        return;
    }
    buildingScene_ = id;
    // While the builder runs, new components only collect in suspendedWakes_, so no Awake sees a
    // half-built scene.
    ++wakeSuspended_;
    it->second();
    buildingScene_ = kNoScene;
    // Everything the builder made wakes now, in execution order.
    for (GameObject* root : scenes_[id].roots) {
        std::vector<GameObject*> sub;
        collectSubtree(root, sub);
        for (GameObject* g : sub)
            if (g->activeInHierarchy_)
                for (auto& c : g->components_)
                    if (c.get() != g->transform_ && !c->awoken_) suspendedWakes_.push_back(c.get());
    }
    // Components added during the build were queued too: keep each once.
    std::sort(suspendedWakes_.begin(), suspendedWakes_.end());
    // The sort by address only brings duplicates together; wake() puts the components in execution
    // order.
    suspendedWakes_.erase(std::unique(suspendedWakes_.begin(), suspendedWakes_.end()),
                          suspendedWakes_.end());
    --wakeSuspended_;
    resumeWakes();
    // A scene builder or an Awake may have asked for another scene: take it at the next frame end.
}

// --- scheduled calls -----------------------------------------------------------------------

void Engine::scheduleCall(Component* owner, std::string name, double delay,
                          std::function<void()> fn) {
    calls_.push_back(
        {owner->id(), std::move(name), time_.time_ + delay, ++callSerial_, std::move(fn)});
}

void Engine::cancelCalls(const Component* owner, std::string_view name) {
    std::erase_if(calls_, [&](const ScheduledCall& c) {
        // An empty name matches each call of this owner.
        return c.owner == owner->id() && (name.empty() || c.name == name);
    });
}

bool Engine::hasCall(const Component* owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const ScheduledCall& c) {
        return c.owner == owner->id() && (name.empty() || c.name == name);
    });
}

void Engine::runScheduledCalls() {
    if (calls_.empty()) return;
    const double now = time_.time_;
    std::vector<ScheduledCall> due;
    std::vector<ScheduledCall> later;
    for (auto& c : calls_) {
        if (!ObjectDb::instance().find(c.owner)) continue;  // owner destroyed: dropped
        // The slack lets a call due at 1.0 run in a frame whose summed time is 0.9999999 instead
        // of one frame late.
        if (c.due <= now + 1e-6)
            due.push_back(std::move(c));
        else
            later.push_back(std::move(c));
    }
    // Replaced before any call runs, so the called functions can schedule and cancel freely: they
    // change calls_, while the loop below goes over its own list.
    calls_.swap(later);
    std::sort(due.begin(), due.end(), [](const ScheduledCall& a, const ScheduledCall& b) {
        return a.due != b.due ? a.due < b.due : a.serial < b.serial;
    });
    // Calls scheduled by these calls land in calls_ and run in a later frame at the earliest.
    for (auto& c : due)
        if (ObjectDb::instance().find(c.owner)) c.fn();
}

}  // namespace pb
