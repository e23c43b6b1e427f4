// Components: the behaviours attached to scene objects. The engine calls their lifecycle
// methods (see docs/runtime.md for the order within a frame).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "pb/core/Object.h"
#include "pb/core/Routine.h"

namespace pb {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Component;

namespace detail {
// The per-frame calls a component type can take, as bits of Component::phases_.
enum Phase : uint8_t { kFixedUpdate = 0, kUpdate = 1, kLateUpdate = 2, kPhaseCount = 3 };
inline constexpr uint8_t kAllPhases = (1u << kPhaseCount) - 1;

// The components of one phase that are enabled on active objects (between OnEnable and
// OnDisable), in creation order: what the frame walks. A component that leaves the list leaves
// a hole (its serial kept, so the list stays sorted) that the end of the frame closes.
struct PhaseList {
    struct Entry {
        uint64_t serial;
        Component* component;  // null: a hole
    };
    std::vector<Entry> items;
    bool dirty = false;
    size_t walk = SIZE_MAX;  // the position being called, while the frame walks this list
};

// Components of one execution order.
struct ComponentBucket {
    int order = 0;
    PhaseList phases[kPhaseCount];
};

template <typename T>
struct TypeKey {
    static inline const char key = 0;
};

// Which phases a type overrides, known when it is compiled: a type that does not override
// Update is never put in the Update list.
template <typename T>
constexpr uint8_t phasesOf() {
    using Plain = void (Component::*)();
    return (std::is_same_v<decltype(&T::FixedUpdate), Plain> ? 0 : 1u << kFixedUpdate) |
           (std::is_same_v<decltype(&T::Update), Plain> ? 0 : 1u << kUpdate) |
           (std::is_same_v<decltype(&T::LateUpdate), Plain> ? 0 : 1u << kLateUpdate);
}
}  // namespace detail

class Component : public Object {
public:
    Component() = default;
    // A component copy (Instantiate) copies the fields of the derived class and the enabled
    // flag; lifecycle state, routines and scheduled calls are never copied.
    Component(const Component& other) : Object(other), enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    virtual std::unique_ptr<Component> clone() const = 0;

    // The owning object; never null while the component is live.
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the engine only.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics events, delivered after the physics step in which they happened.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    // A tap (primary pointer down) on a collider of this object.
    virtual void OnMouseDown() {}

    // Timed routines run on this component. The first step runs at once, inside this call.
    // They stop when the object is deactivated or destroyed.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Scheduled calls: `call` runs after `delay` seconds of game time, also while the object is
    // inactive; dropped when the component is destroyed. `name` identifies the call for
    // cancelInvoke and isInvoking.
    template <typename T>
    void invoke(std::string name, float delay, void (T::*method)()) {
        Ref<T> self(static_cast<T*>(this));
        scheduleCall(std::move(name), delay, [self, method] {
            if (T* t = self.get()) (t->*method)();
        });
    }
    void cancelInvoke(std::string_view name);
    bool isInvoking(std::string_view name) const;

    bool started() const { return started_; }

    // The per-frame calls (detail::Phase bits) this component's type overrides; the frame
    // calls only those. Every one of them unless the type says otherwise.
    virtual uint8_t phases() const { return detail::kAllPhases; }
    // One address per concrete type (none for a type that says nothing), for finding
    // components by type without a dynamic_cast each time.
    virtual const void* typeKey() const { return nullptr; }

protected:
    // Releases what the engine keeps for this component (physics bodies...). Called once,
    // right before removal, whether or not the component ever woke.
    virtual void onRemove() {}

private:
    friend class Engine;
    friend class Routines;
    void scheduleCall(std::string name, float delay, std::function<void()> call);

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool startQueued_ = false;
    bool removing_ = false;
    int order_ = 0;
    uint64_t serial_ = 0;
    uint8_t phases_ = 0;   // phases() once registered
    bool listed_ = false;  // in its bucket's phase lists
    detail::ComponentBucket* bucket_ = nullptr;
    std::vector<uint32_t> routines_;  // slots of this component's live routines
};

// Base for concrete components: supplies the component copy. `Base` is Component or another
// concrete component type (a specialised image, say).
template <typename Derived, typename Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    uint8_t phases() const override { return detail::phasesOf<Derived>(); }
    const void* typeKey() const override { return &detail::TypeKey<Derived>::key; }
};

namespace detail {
// Whether `c` is a T (or derived from one). A dynamic_cast walks the type's bases and compares
// their names; this asks it once per concrete type and remembers the answer. Scene objects and
// their components are used on the main thread only.
template <typename T>
bool isA(const Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return true;
    } else {
        const void* key = c->typeKey();
        if (!key) return dynamic_cast<const T*>(c) != nullptr;
        static std::vector<std::pair<const void*, bool>> known;
        for (const auto& [k, yes] : known)
            if (k == key) return yes;
        const bool yes = dynamic_cast<const T*>(c) != nullptr;
        known.emplace_back(key, yes);
        return yes;
    }
}
}  // namespace detail

}  // namespace pb
