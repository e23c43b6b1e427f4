// Private to the physics folder: the Box2D world and the engine-side state of bodies and
// shapes. Nothing outside src/platform/physics includes this.
#pragma once

#include <box2d/box2d.h>

#include <compare>
#include <map>
#include <vector>

#include "pb/physics/Collider.h"
#include "pb/physics/DistanceJoint.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"

namespace pb {

struct Rigidbody::BodyState {
    b2Body* body = nullptr;
    Transform* transform = nullptr;  // its object's, which lives as long as the body
    b2Vec2 lastPosition{0, 0};       // where physics last put the body (or the transform put it)
    float lastAngle = 0;
    size_t index = 0;  // in Impl::bodies
    // The placement stamp (see placementStamp) the body last agreed with its transform at:
    // while it stays, the game has not moved the object and the step reads nothing from it.
    uint64_t seenStamp = 0;
    // The stamps just before and just after the body's last write to its transform, so that
    // colliders riding on it can tell that write from a change the game made.
    uint64_t writtenFrom = 0, writtenTo = 0;
};

struct Collider::ShapeState {
    b2Fixture* fixture = nullptr;
    Transform* transform = nullptr;  // its object's, which lives as long as the collider
    b2Body* ownBody = nullptr;       // a body of its own when no rigid body carries it
    Rigidbody* host = nullptr;
    size_t index = 0;  // in Impl::colliders
    bool dirty = true;
    bool empty = false;  // zero size: no fixture until the size changes
    uint64_t paramsVersion = 0;
    // What the fixture was built from.
    Vec3 builtPosition, builtScale;
    Quat builtRotation;
    uint64_t builtParams = ~0ull;
    int builtLayer = -1;
    bool builtTrigger = false;
    Rigidbody* builtHost = nullptr;
    // Where it lies along z, as of the last step: pairs whose spans do not overlap never meet.
    DepthSpan depth;
    // The placement stamp its fixture and depth were last brought up to date at.
    uint64_t seenStamp = 0;
};

struct DistanceJoint::JointState {
    b2Joint* joint = nullptr;  // made at the next step once both bodies exist
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    size_t index = 0;  // in Impl::joints
    // Its object's rigid body as last looked up, good while no body came or went
    // (Impl::bodiesChanged) and it still exists.
    Ref<Rigidbody> own;
    uint64_t ownSeen = ~0ull;
};

// Gives the physics implementation access to the components' private fields.
struct PhysicsAccess {
    static Rigidbody::BodyState*& state(Rigidbody& rb) { return rb.state_; }
    static Collider::ShapeState*& state(Collider& c) { return c.state_; }
    static DistanceJoint::JointState*& state(DistanceJoint& j) { return j.state_; }
    static Vec3& pendingVelocity(Rigidbody& rb) { return rb.pendingVelocity_; }
    static float& pendingAngular(Rigidbody& rb) { return rb.pendingAngular_; }
};

struct Physics::Impl : public b2ContactListener,
                       public b2ContactFilter,
                       public b2DestructionListener {
    explicit Impl(Physics& owner);

    Physics& owner;
    b2World world;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<DistanceJoint*> joints;
    uint64_t bodiesChanged = 0;  // counts bodies added and removed
    int muted = 0;               // changes the runtime makes itself send no events
    int holding = 0;             // fixtures the runtime rebuilds: the pairs they were in carry on

    struct PairEvent {
        Ref<Collider> trigger, other;
    };
    struct CollisionEvent {
        Ref<Collider> a, b;
        b2Vec2 points[b2_maxManifoldPoints];
        int pointCount = 0;
        b2Vec2 normal{0, 0};  // from a toward b
    };
    std::vector<PairEvent> enters, exits;
    std::vector<CollisionEvent> collisions;

    // Pairs of colliders in touch. A pair is entered when its first contact starts and a
    // trigger pair is left when its last one ends (a ring touches with several edges). A pair
    // whose fixture the runtime rebuilt is held until the new fixture touches again.
    struct PairKey {
        uint64_t first = 0, second = 0;  // a trigger pair: the trigger first
        bool trigger = false;
        auto operator<=>(const PairKey&) const = default;
    };
    struct Touch {
        Ref<Collider> first, second;
        int contacts = 0;
        bool held = false;
    };
    std::map<PairKey, Touch> touching;
    bool anyHeld = false;  // whether a pair in `touching` is held
    // Held pairs that did not touch again in the step: left, when both sides are still there.
    void releaseHeld();

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

    // A body's destruction takes its joints with it: forget them.
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
    void addJoint(DistanceJoint& j);
    void removeJoint(DistanceJoint& j);
    void syncJoints();

    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void destroyFixture(Collider& c);
    void syncBodies();
    void syncColliders();
    void writeBack();
    void applyMass(Rigidbody& rb);
    // What a fixture carries for the contact filter: its layer and what that layer meets, and
    // whether it rides on a rigid body. Box2D reads these straight from the fixture.
    b2Filter filterOf(int layer, bool hosted) const;
    void rebuild(Collider& c, Rigidbody* host, Vec3 pos, Quat rot, Vec3 scale);

    struct Mute {
        Impl& impl;
        bool hold;
        // `hold`: the runtime rebuilds what it takes down, so pairs carry on.
        explicit Mute(Impl& i, bool holdPairs = false) : impl(i), hold(holdPairs) {
            ++impl.muted;
            if (hold) ++impl.holding;
        }
        ~Mute() {
            --impl.muted;
            if (hold) --impl.holding;
        }
    };
};

Physics::Impl& physicsImpl();

}  // namespace pb
