// Components: the behaviours attached to scene objects. The engine calls their lifecycle
// methods (see docs/runtime.md for the order within a frame).
#pragma once

#include <memory>
#include <string>
#include <string_view>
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
// Components of one execution order, in creation order; the engine walks these every frame.
struct ComponentBucket {
    int order = 0;
    std::vector<Component*> items;
    bool dirty = false;
};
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
    detail::ComponentBucket* bucket_ = nullptr;
    uint32_t bucketPos_ = 0;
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
};

}  // namespace pb
