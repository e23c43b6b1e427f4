/*
 * Computes world placement on demand by walking up the parent chain; no world value is cached
 * here. World setters convert their argument into the parent's space and store it through the
 * local setters. Reparenting is handed to the engine.
 */
#include "pb/core/Transform.h"

#include <algorithm>

#include "pb/core/Engine.h"

namespace pb {

namespace {
// One counter serves all transforms, so of two changes the later has the larger stamp, whichever
// transforms they hit. The first is 1, above a starting maximum of 0.
uint64_t nextStamp() {
    static uint64_t stamp = 0;
    return ++stamp;
}
// An axis with almost no scale yields 0 instead of infinity or NaN when a point is inverted
// through it.
Vec3 safeDivide(Vec3 a, Vec3 b) {
    auto d = [](float x, float y) { return std::fabs(y) > 1e-12f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::touch() {
    changeStamp_ = nextStamp();
}

Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 p = localRotation_ * scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint from the outermost parent inwards. With position (1,0,0), no rotation and
// scale 2, world (5,0,0) becomes 4 after the subtraction and 2 after the division.
Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    return safeDivide(localRotation_.inverse() * (p - localPosition_), localScale_);
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
    setLocalPosition(parent_ ? parent_->inverseTransformPoint(world) : world);
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(Quat world) {
    setLocalRotation(parent_ ? parent_->rotation().inverse() * world : world);
}

Vec3 Transform::lossyScale() const {
    return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
    Vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation is kept.
    if (dir.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::angleAxis(degrees, axis);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        setLocalRotation(localRotation_ * q);
    else
        setRotation(q * rotation());
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    engine().reparent(this, parent, worldPositionStays);
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

Transform* Transform::find(std::string_view name) const {
    // Looks at direct children only; the first match wins.
    for (Transform* c : children_)
        if (c->gameObject()->name() == name) return c;
    return nullptr;
}

bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

}  // namespace pb
