/*
 * Passes the component's settings on to its Box2D body while one exists, and keeps them in the
 * component's own fields otherwise. Setters store the setting first and then touch the body, so a
 * setting changed without a body is not lost. OnEnable has the shared physics implementation make
 * the body, then copies the bullet flag and damping over. Angles are degrees here and radians in
 * Box2D, and only the x and y of a linear velocity reach the body.
 */
#include "pb/physics/Rigidbody.h"

#include "pb/core/Engine.h"
#include "platform/physics/PhysicsImpl.h"

namespace pb {

namespace {
b2Body* bodyOf(const Rigidbody& rb) {
    return rb.state() ? rb.state()->body : nullptr;
}
}  // namespace

Vec3 Rigidbody::velocity() const {
    if (b2Body* b = bodyOf(*this)) {
        b2Vec2 v = b->GetLinearVelocity();
        return {v.x, v.y, 0};
    }
    return kinematic_ ? Vec3{} : pendingVelocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    if (kinematic_) return;  // a kinematic body moves only by its transform
    if (b2Body* b = bodyOf(*this)) {
        b->SetLinearVelocity({v.x, v.y});
        // Box2D wakes a body by itself only for a nonzero velocity; this also wakes it when the
        // velocity is set to zero.
        b->SetAwake(true);
    } else {
        pendingVelocity_ = v;
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (b2Body* b = bodyOf(*this)) return {0, 0, b->GetAngularVelocity() * kRad2Deg};
    return {0, 0, pendingAngular_};
}

void Rigidbody::setAngularVelocity(Vec3 v) {
    if (kinematic_) return;
    if (b2Body* b = bodyOf(*this))
        b->SetAngularVelocity(v.z * kDeg2Rad);
    else
        pendingAngular_ = v.z;
}

void Rigidbody::addImpulse(Vec3 impulse) {
    if (kinematic_) return;
    // Without a body the impulse is dropped, not kept for later as a velocity is.
    if (b2Body* b = bodyOf(*this)) b->ApplyLinearImpulseToCenter({impulse.x, impulse.y}, true);
}

void Rigidbody::setKinematic(bool on) {
    if (kinematic_ == on) return;
    kinematic_ = on;
    pendingVelocity_ = {};
    pendingAngular_ = 0;
    if (b2Body* b = bodyOf(*this)) {
        // Box2D drops the body's contacts with its type; the pairs carry on.
        Physics::Impl::Mute hold(physicsImpl(), true);
        // The hold must already be in place here, because SetType destroys the contacts and so
        // reports their ends.
        b->SetType(on ? b2_kinematicBody : b2_dynamicBody);
        b->SetLinearVelocity({0, 0});
        b->SetAngularVelocity(0);
        b->SetAwake(true);
        // SetType recomputes the mass from the fixtures, so a body turned dynamic needs its set
        // mass applied again.
        if (!on) physicsImpl().applyMass(*this);
    }
}

void Rigidbody::sleep() {
    if (b2Body* b = bodyOf(*this)) b->SetAwake(false);
}

bool Rigidbody::sleeping() const {
    b2Body* b = bodyOf(*this);
    return b && !b->IsAwake();
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (b2Body* b = bodyOf(*this)) b->SetGravityScale(on ? 1.0f : 0.0f);
}

void Rigidbody::setMass(float m) {
    // Zero, negative and NaN masses all fail the comparison and become 1e-6.
    mass_ = m > 1e-6f ? m : 1e-6f;
    if (state_) physicsImpl().applyMass(*this);
}

void Rigidbody::setFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (b2Body* b = bodyOf(*this)) {
        b->SetFixedRotation(on);
        // SetFixedRotation also resets the mass data.
        physicsImpl().applyMass(*this);
    }
}

void Rigidbody::setContinuous(bool on) {
    continuous_ = on;
    if (b2Body* b = bodyOf(*this)) b->SetBullet(on);
}

void Rigidbody::setDamping(float linear, float angular) {
    linearDamping_ = linear;
    angularDamping_ = angular;
    if (b2Body* b = bodyOf(*this)) {
        b->SetLinearDamping(linear);
        b->SetAngularDamping(angular);
    }
}

void Rigidbody::OnEnable() {
    physicsImpl().addBody(*this);
    // addBody has to come first: state_ is read here without a null check.
    b2Body* b = state_->body;
    b->SetBullet(continuous_);
    b->SetLinearDamping(linearDamping_);
    b->SetAngularDamping(angularDamping_);
}

void Rigidbody::OnDisable() {
    physicsImpl().removeBody(*this);
}

void Rigidbody::onRemove() {
    if (state_) physicsImpl().removeBody(*this);
}

}  // namespace pb
