// The engine: owns every scene object, runs the frame, loads scenes, instantiates templates
// and defers destruction. One engine at a time; game code reaches it through pb::engine().
//
// The frame, in order (docs/runtime.md):
//   pending Starts; fixed steps (FixedUpdate, physics step, trigger enters, trigger exits,
//   collision enters); services and input (UI pointer events, collider taps); pending Starts;
//   Update; scheduled calls; routines; tweens; pending Starts; LateUpdate; deferred
//   destruction; a pending scene load; store flush check; rendering.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pb/audio/Audio.h"
#include "pb/core/FrameStats.h"
#include "pb/core/GameObject.h"
#include "pb/core/Locale.h"
#include "pb/core/Random.h"
#include "pb/core/Time.h"

namespace pb {

class Routines;
class Tweens;
class Physics;
class Input;
class EventSystem;
class Resources;
class TextTable;
struct Services;

struct EngineConfig {
    // Folder of the preference store and the event log; empty keeps both in memory.
    std::string dataDir;
    std::string remoteConfigPath;  // empty: "<dataDir>/remote-config.json" when it exists
    std::string adModes = "finish";
    uint64_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::string resourceDir;  // empty: the project's resources folder
    AudioConfig audio;        // no sound unless asked
};

struct InstantiateArgs {
    std::optional<Vec3> position;  // world; the original's placement when absent
    std::optional<Quat> rotation;  // world
    Transform* parent = nullptr;
};

using SceneBuilder = std::function<void()>;

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current() { return current_; }

    // --- the frame ---------------------------------------------------------------
    // Runs one frame that lasted `realDeltaSeconds`.
    void frame(double realDeltaSeconds);
    // Frames of `dt` until `seconds` more game time has passed (at most `maxFrames`).
    void runFor(double seconds, double dt = 1.0 / 60.0, int maxFrames = 10'000'000);
    // Frames with a fixed step, for tests.
    void frames(int count, double dt = 1.0 / 60.0);
    // Pauses game time (a minimised window, a lost focus); the store is flushed.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Called at the end of every frame, for drawing.
    void setRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
    // Flushes the store and ends; the caller exits.
    void shutdown();

    // --- objects -----------------------------------------------------------------
    // A new empty object, active, under `parent` or at the root of the scene being built (or
    // of the active scene). During a scene build or under a template it belongs there.
    GameObject* createObject(std::string name, Transform* parent = nullptr);
    // A template root: lives outside every scene and never runs. Its descendants are created
    // with createObject(name, templateRoot->transform()).
    GameObject* createTemplate(std::string name);
    GameObject* instantiate(const GameObject* original, const InstantiateArgs& args = {});
    // Deferred: the object stays usable until the end of the frame; with a delay, a scheduled
    // destroy after that many seconds of game time.
    void destroy(GameObject* object, float delay = 0);
    void destroy(Component* component);
    // "Root/Child/Grandchild": an active root object by name, then direct children by name
    // (inactive children included).
    GameObject* find(std::string_view path) const;
    template <typename T>
    T* findObjectOfType(bool includeInactive = false) const;
    void dontDestroyOnLoad(GameObject* object);
    // Root objects of a scene, in order.
    std::vector<GameObject*> roots(SceneId scene) const;
    // The same without a copy, for walks that create and remove nothing (drawing): valid
    // until an object is created, moved between scenes or removed.
    const std::vector<GameObject*>& rootList(SceneId scene) const;

    // --- scenes ------------------------------------------------------------------
    void registerScene(std::string name, SceneBuilder builder);
    // Takes effect at the end of the frame; before the first frame, at once.
    void loadScene(std::string name);
    const std::string& activeSceneName() const { return activeSceneName_; }
    SceneId activeScene() const { return activeScene_; }
    int sceneLoadCount() const { return sceneLoads_; }

    // --- subsystems --------------------------------------------------------------
    Time& time() { return time_; }
    // The frames measured (the engine times update and physics, the renderer the rest).
    FrameStats& frameStats() { return frameStats_; }
    Random& random() { return random_; }
    Routines& routines() { return *routines_; }
    Tweens& tweens() { return *tweens_; }
    Physics& physics() { return *physics_; }
    Input& input() { return *input_; }
    EventSystem& eventSystem() { return *eventSystem_; }
    Resources& resources() { return *resources_; }
    Services& services() { return *services_; }
    // The sound, suspended at the end of every frame in which the game is paused or an
    // advertisement covers it; a loopback renders the frame's samples then.
    Audio& audio() { return *audio_; }
    const EngineConfig& config() const { return config_; }
    // The player's locale, read from the environment when the engine was made.
    const Locale& locale() const { return locale_; }
    // The texts a player reads, by key and language; the game adds its rows.
    TextTable& texts() { return *texts_; }
    const TextTable& texts() const { return *texts_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int w, int h) {
        screenWidth_ = w;
        screenHeight_ = h;
    }

    // --- used by the runtime's own parts ---------------------------------------------
    Component* attachComponent(GameObject* go, std::unique_ptr<Component> component);
    void setActive(GameObject* go, bool active);
    void setComponentEnabled(Component* c, bool enabled);
    void reparent(Transform* t, Transform* parent, bool worldPositionStays);
    void scheduleCall(Component* owner, std::string name, double delay, std::function<void()> fn);
    void cancelCalls(const Component* owner, std::string_view name);
    bool hasCall(const Component* owner, std::string_view name) const;
    size_t liveObjectCount() const { return objectCount_; }

private:
    struct Scene {
        std::string name;
        std::vector<GameObject*> roots;
    };
    struct ScheduledCall {
        ObjectId owner;
        std::string name;
        double due = 0;
        uint64_t serial = 0;
        std::function<void()> fn;
    };

    Scene& sceneOf(SceneId id);
    std::vector<GameObject*>& rootListOf(GameObject* go);
    GameObject* newObject(std::string name, SceneId scene, Transform* parent);
    Component* attachWithId(GameObject* go, std::unique_ptr<Component> c, ObjectId id);
    void queueStart(Component* c);
    void setSceneRecursive(GameObject* go, SceneId scene);
    void detach(GameObject* go);
    void resumeWakes();
    void registerComponent(Component* c);
    void unregisterComponent(Component* c);
    void runPendingStarts();
    void wake(std::vector<Component*>& components);
    void collectSubtree(GameObject* go, std::vector<GameObject*>& out) const;
    void refreshActive(GameObject* go, bool parentActive, std::vector<GameObject*>& changed);
    void deactivateComponents(const std::vector<GameObject*>& objects);
    // Brings active-in-hierarchy of `go`'s subtree up to date, waking or disabling what changed.
    void settleActive(GameObject* go);
    void processDestroyQueue();
    void removeNow(GameObject* go);
    void removeComponentNow(Component* c);
    void applySceneLoad();
    void runScheduledCalls();
    // Sets the OnEnable/OnDisable state and keeps the phase lists to it.
    void setEnableCalled(Component* c, bool on);
    void listPhases(Component* c, bool on);
    template <typename F>
    void forEachRunning(detail::Phase phase, F&& f);
    void compactBuckets();
    void fixedSteps();

    static Engine* current_;
    EngineConfig config_;
    Locale locale_;
    Time time_;
    FrameStats frameStats_;
    FrameStats::Clock::duration physicsSpent_{};  // by the physics steps of this frame
    Random random_;
    std::unique_ptr<Services> services_;
    std::unique_ptr<Routines> routines_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<TextTable> texts_;
    std::unique_ptr<Audio> audio_;

    std::map<SceneId, Scene> scenes_;
    SceneId activeScene_ = 0;
    SceneId buildingScene_ = -2;  // while a scene builder runs
    SceneId nextSceneId_ = 1;
    std::string activeSceneName_;
    std::map<std::string, SceneBuilder, std::less<>> sceneBuilders_;
    std::optional<std::string> pendingScene_;
    int sceneLoads_ = 0;
    bool inFrame_ = false;

    std::map<int, detail::ComponentBucket> buckets_;
    std::vector<Ref<Component>> pendingStarts_;
    int wakeSuspended_ = 0;
    std::vector<Component*> suspendedWakes_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ScheduledCall> calls_;
    uint64_t callSerial_ = 0;
    uint64_t componentSerial_ = 0;
    size_t objectCount_ = 0;
    double accumulator_ = 0;
    bool paused_ = false;
    bool shutDown_ = false;
    int screenWidth_ = 1080, screenHeight_ = 1920;
    std::function<void()> renderHook_;
    // Game time for readers on other threads (the event log records from service threads).
    std::atomic<double> publishedTime_{0};
};

// The running engine.
inline Engine& engine() {
    assert(Engine::current() && "no engine is running");
    return *Engine::current();
}

template <typename T>
T* Engine::findObjectOfType(bool includeInactive) const {
    for (auto& [id, scene] : scenes_) {
        if (id == kTemplateScene) continue;
        for (GameObject* root : scene.roots)
            if (T* t = root->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

// Shorthands for game code.
inline GameObject* Instantiate(const GameObject* original, const InstantiateArgs& args = {}) {
    return engine().instantiate(original, args);
}
inline void Destroy(GameObject* object, float delay = 0) {
    if (object) engine().destroy(object, delay);
}

}  // namespace pb
