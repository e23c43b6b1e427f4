/*
 * Keeps a Box2D distance joint in step with each enabled DistanceJoint. Enabling only registers
 * the component; syncJoints, run before the world steps, creates the Box2D joint once both bodies
 * exist and rebuilds it when either is replaced. Box2D may destroy the joint by itself along with
 * a body, and SayGoodbye then clears the pointer.
 */
#include "pb/physics/DistanceJoint.h"

#include "pb/core/Engine.h"
#include "platform/physics/PhysicsImpl.h"

namespace pb {

void DistanceJoint::OnEnable() {
    physicsImpl().addJoint(*this);
}
void DistanceJoint::OnDisable() {
    physicsImpl().removeJoint(*this);
}
void DistanceJoint::onRemove() {
    if (state_) physicsImpl().removeJoint(*this);
}

void Physics::Impl::addJoint(DistanceJoint& j) {
    auto*& st = PhysicsAccess::state(j);
    assert(!st);
    st = new DistanceJoint::JointState();
    st->index = joints.size();
    joints.push_back(&j);
}

void Physics::Impl::removeJoint(DistanceJoint& j) {
    auto*& st = PhysicsAccess::state(j);
    if (!st) return;
    if (st->joint) world.DestroyJoint(st->joint);
    // The last joint moves into the freed place and its index is corrected. If j is itself the
    // last, this writes to its own state, so the delete must come afterwards.
    joints[st->index] = joints.back();
    PhysicsAccess::state(*joints[st->index])->index = st->index;
    joints.pop_back();
    delete st;
    st = nullptr;
}

void Physics::Impl::SayGoodbye(b2Joint* joint) {
    auto* j = reinterpret_cast<DistanceJoint*>(joint->GetUserData().pointer);
    // Without this, removeJoint or syncJoints would use or destroy a joint that Box2D has already
    // freed.
    if (j && j->state() && j->state()->joint == joint) j->state()->joint = nullptr;
}

void Physics::Impl::syncJoints() {
    for (DistanceJoint* j : joints) {
        auto* st = j->state();
        Rigidbody* a = st->own.get();
        // bodiesChanged rises when a body is added or removed, so the component lookup is repeated
        // only then.
        if (!a || st->ownSeen != bodiesChanged) {
            a = j->gameObject()->getComponent<Rigidbody>();
            st->own = Ref<Rigidbody>(a);
            st->ownSeen = bodiesChanged;
        }
        Rigidbody* b = j->connectedBody.get();
        b2Body* ba = a && a->state() ? a->state()->body : nullptr;
        b2Body* bb = b && b->state() ? b->state()->body : nullptr;
        if (st->joint && (st->bodyA != ba || st->bodyB != bb)) {
            world.DestroyJoint(st->joint);
            st->joint = nullptr;
        }
        if (st->joint) {
            // Lengths the game changed since the last step.
            auto* dj = static_cast<b2DistanceJoint*>(st->joint);
            if (dj->GetMaxLength() != j->maxLength || dj->GetMinLength() != j->minLength ||
                dj->GetLength() != j->length) {
                dj->SetMaxLength(j->maxLength);
                dj->SetMinLength(j->minLength);
                dj->SetLength(j->length);
            }
            continue;
        }
        // With a body absent, or both ends on the same one, no joint is made; the next step tries
        // again.
        if (!ba || !bb || ba == bb) continue;
        b2DistanceJointDef def;
        // Initialize also sets the lengths from the current distance, so the component's own
        // values must be written after it.
        def.Initialize(ba, bb, ba->GetPosition(), bb->GetPosition());
        def.length = j->length;
        def.minLength = j->minLength;
        def.maxLength = j->maxLength;
        def.stiffness = j->stiffness;
        def.damping = j->damping;
        def.collideConnected = false;
        def.userData.pointer = reinterpret_cast<uintptr_t>(j);
        st->joint = world.CreateJoint(&def);
        st->bodyA = ba;
        st->bodyB = bb;
    }
}

}  // namespace pb
