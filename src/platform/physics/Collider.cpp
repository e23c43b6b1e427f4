/*
 * Describes colliders to the physics step and answers point tests. Each shape projects itself to a
 * world-space footprint in the xy plane and gives its extent in z as a depth span, both computed
 * afresh from the transform. Enabling registers the collider and disabling removes it; in between,
 * a parameter change only raises a version number, which the next step compares with the one the
 * fixture was built from.
 */
#include "pb/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pb/core/Engine.h"
#include "platform/physics/PhysicsImpl.h"

namespace pb {

namespace {

float maxAbs(Vec3 s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Positive when o, a, b turn left: (0,0), (1,0), (1,1) gives 1. Zero means they lie on one line.
float cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Convex hull, counter-clockwise, without repeated or collinear points.
std::vector<Vec2> convexHull(std::vector<Vec2> p) {
    // The hull passes below need the points in x order, and unique only compares neighbours, so
    // sorting comes first.
    std::sort(p.begin(), p.end(),
              [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    p.erase(std::unique(p.begin(), p.end(),
                        [](Vec2 a, Vec2 b) {
                            return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
                        }),
            p.end());
    if (p.size() < 3) return p;
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    // Lower edge, left to right: the last point is dropped while it does not make a strict left
    // turn.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 1e-9f) --k;
        h[k++] = p[i];
    }
    // Upper edge, right to left; t keeps this pass from popping points of the finished lower edge.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 1e-9f) --k;
        h[k++] = p[i - 1];
    }
    // The second pass ends on the starting point again, so the repeat is cut off.
    h.resize(k - 1);
    return h;
}

}  // namespace

void Collider::setTrigger(bool on) {
    trigger_ = on;
    shapeChanged();
}
void Collider::setBounciness(float b) {
    bounciness_ = b;
    shapeChanged();
}
void Collider::setFriction(float f) {
    friction_ = f;
    shapeChanged();
}

void Collider::shapeChanged() {
    // Without state the collider is not registered, and enabling it builds the shape from the
    // current values anyway.
    if (state_) ++state_->paramsVersion;
}

Rigidbody* Collider::attachedRigidbody() const {
    // Looks on this object only, not up its parents.
    Rigidbody* rb = gameObject()->getComponent<Rigidbody>();
    return rb && rb->isActiveAndEnabled() ? rb : nullptr;
}

bool Collider::containsPoint(Vec2 w) const {
    Footprint fp = footprint();
    switch (fp.kind) {
        case Footprint::Kind::None:
            return false;
        case Footprint::Kind::Circle:
            return (w - fp.center).length() <= fp.radius;
        case Footprint::Kind::Polygon:
        case Footprint::Kind::Loop: {
            // Even-odd test: right for convex polygons and for closed loops.
            bool inside = false;
            for (size_t i = 0, j = fp.points.size() - 1; i < fp.points.size(); j = i++) {
                Vec2 a = fp.points[i], b = fp.points[j];
                // Edges with both ends on the same side of w.y are skipped, horizontal ones
                // included, so the division cannot be by zero.
                if ((a.y > w.y) != (b.y > w.y) &&
                    w.x < (b.x - a.x) * (w.y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            return inside;
        }
    }
    return false;
}

void Collider::OnEnable() {
    physicsImpl().addCollider(*this);
}
void Collider::OnDisable() {
    physicsImpl().removeCollider(*this);
}
void Collider::onRemove() {
    // removeCollider clears state_, so a collider that was already disabled is not removed twice.
    if (state_) physicsImpl().removeCollider(*this);
}

Footprint SphereCollider::footprint() const {
    Footprint fp;
    Transform* t = transform();
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1,2,1) becomes 1.
    float r = radius_ * maxAbs(t->lossyScale());
    if (r < 1e-5f) return fp;
    Vec3 c = t->transformPoint(center_);
    fp.kind = Footprint::Kind::Circle;
    fp.center = {c.x, c.y};
    fp.radius = r;
    return fp;
}

DepthSpan SphereCollider::depthSpan() const {
    Transform* t = transform();
    const float r = radius_ * maxAbs(t->lossyScale());
    const float z = t->transformPoint(center_).z;
    return {z - r, z + r};
}

Footprint BoxCollider::footprint() const {
    Footprint fp;
    Transform* t = transform();
    std::vector<Vec2> corners;
    corners.reserve(8);
    // The three low bits of i pick the side on x, y and z: i = 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center_.x + ((i & 1) ? 0.5f : -0.5f) * size_.x,
                   center_.y + ((i & 2) ? 0.5f : -0.5f) * size_.y,
                   center_.z + ((i & 4) ? 0.5f : -0.5f) * size_.z};
        Vec3 w = t->transformPoint(local);
        corners.push_back({w.x, w.y});
    }
    fp.points = convexHull(std::move(corners));
    // A box seen edge-on collapses to fewer than three hull points and keeps the default kind, so
    // it gets no fixture.
    if (fp.points.size() >= 3) fp.kind = Footprint::Kind::Polygon;
    return fp;
}

DepthSpan BoxCollider::depthSpan() const {
    Transform* t = transform();
    // Starts inverted so that the first corner sets both ends.
    DepthSpan span{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center_.x + ((i & 1) ? 0.5f : -0.5f) * size_.x,
                   center_.y + ((i & 2) ? 0.5f : -0.5f) * size_.y,
                   center_.z + ((i & 4) ? 0.5f : -0.5f) * size_.z};
        const float z = t->transformPoint(local).z;
        span.nearest = std::min(span.nearest, z);
        span.farthest = std::max(span.farthest, z);
    }
    return span;
}

Footprint RingCollider::footprint() const {
    Footprint fp;
    Transform* t = transform();
    Vec3 s = t->lossyScale();
    float r = radius_ * std::max(std::fabs(s.x), std::fabs(s.y));
    if (r < 1e-3f) return fp;
    Vec3 c = t->position();
    fp.kind = Footprint::Kind::Loop;
    fp.center = {c.x, c.y};
    fp.radius = r;
    for (int i = 0; i < segments_; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments_);
        // The points run counter-clockwise from +x; makeShape reverses them for its chain.
        fp.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return fp;
}

DepthSpan RingCollider::depthSpan() const {
    Transform* t = transform();
    const float half = 0.5f * std::fabs(t->lossyScale().z);
    const float z = t->position().z;
    return {z - half, z + half};
}

bool RingCollider::containsPoint(Vec2 w) const {
    Footprint fp = footprint();
    if (fp.kind == Footprint::Kind::None) return false;
    // A ring is hit on its band, not across its open middle.
    float d = (w - fp.center).length();
    // The band is in world units and does not grow with scale: radius 2 is hit from 1.75 to 2.25.
    return std::fabs(d - fp.radius) <= 0.25f;
}

}  // namespace pb
