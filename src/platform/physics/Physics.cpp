#include "pb/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "platform/physics/PhysicsImpl.h"

namespace pb {

namespace {
b2Vec2 toB2(Vec3 v) {
    return {v.x, v.y};
}
Collider* colliderOf(b2Fixture* f) {
    return f ? reinterpret_cast<Collider*>(f->GetUserData().pointer) : nullptr;
}
// Box2D keeps turning angles unwrapped; a transform gives them within one turn.
float angleDifference(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 2 * kPi);
    return std::min(d, 2 * kPi - d);
}
bool samePose(b2Vec2 a, b2Vec2 b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}
// The turn about z that Box2D's rotation (the sine and cosine of the body's angle) stands for,
// by half-angle formulas instead of a sine and cosine of its own.
Quat turnAboutZ(const b2Rot& r) {
    if (r.c > -0.5f) {
        const float w = std::sqrt(0.5f * (1.0f + r.c));
        return {0, 0, r.s / (2.0f * w), w};
    }
    const float z = std::copysign(std::sqrt(0.5f * (1.0f - r.c)), r.s);
    return {0, 0, z, r.s / (2.0f * z)};
}
// A registered collider's rigid body: the one its fixture rides on, unless a body came or went
// since the fixture was built (which marks the collider), when it is looked up.
Rigidbody* bodyOf(const Collider& c) {
    const auto* st = c.state();
    if (st->dirty) return c.attachedRigidbody();
    return st->host && st->host->isActiveAndEnabled() ? st->host : nullptr;
}
// The newest change stamp up a transform's chain of parents. Stamps come from one rising
// count and reparenting stamps the transform moved, so any change to where an object is, is
// or what it hangs from gives a new, larger value.
uint64_t placementStamp(const Transform* t) {
    uint64_t stamp = 0;
    for (; t; t = t->parent()) stamp = std::max(stamp, t->changeStamp());
    return stamp;
}
}  // namespace

Physics::Impl& physicsImpl() {
    return engine().physics().impl();
}

GameObject* Collision::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}
Transform* Collision::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
    Collider* c = collider.get();
    return c ? c->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
    Collider* c = collider.get();
    return c ? c->transform() : nullptr;
}

Physics::Impl::Impl(Physics& o) : owner(o), world(b2Vec2(0, -9.81f)) {
    world.SetContactListener(this);
    world.SetContactFilter(this);
    world.SetDestructionListener(this);
    // Bodies get impulses, never forces: there are none to clear after each step.
    world.SetAutoClearForces(false);
}

Physics::Physics() : impl_(std::make_unique<Impl>(*this)) {
    std::fill(std::begin(matrix_), std::end(matrix_), ~0u);
    layerNames_ = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
}

Physics::~Physics() = default;

void Physics::setGravity(Vec3 g) {
    gravity_ = g;
    impl_->world.SetGravity(toB2(g));
}

int Physics::layer(std::string_view name) {
    for (size_t i = 0; i < layerNames_.size(); ++i)
        if (layerNames_[i] == name) return static_cast<int>(i);
    if (layerNames_.size() >= 32) {
        log::error("physics: no room for layer " + log::quote(name) + ", using Default");
        return 0;
    }
    layerNames_.emplace_back(name);
    return static_cast<int>(layerNames_.size() - 1);
}

std::string_view Physics::layerName(int layer) const {
    // Not a conditional expression: its result would be a temporary copy of the name.
    if (layer < 0 || static_cast<size_t>(layer) >= layerNames_.size()) return {};
    return layerNames_[layer];
}

void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
    assert(a >= 0 && a < 32 && b >= 0 && b < 32);
    if (ignore) {
        matrix_[a] &= ~layerBit(b);
        matrix_[b] &= ~layerBit(a);
    } else {
        matrix_[a] |= layerBit(b);
        matrix_[b] |= layerBit(a);
    }
    // The fixtures carry the matrix: give them the new one. Pairs already touching are
    // filtered again at the next step.
    for (Collider* c : impl_->colliders) {
        auto* st = c->state();
        if (st->fixture) st->fixture->SetFilterData(impl_->filterOf(st->builtLayer, st->host));
    }
}

bool Physics::layersCollide(int a, int b) const {
    return (matrix_[a] & layerBit(b)) != 0;
}

size_t Physics::bodyCount() const {
    return impl_->bodies.size();
}
size_t Physics::colliderCount() const {
    return impl_->colliders.size();
}

// --- contacts ----------------------------------------------------------------------------

b2Filter Physics::Impl::filterOf(int layer, bool hosted) const {
    b2Filter f;
    // Layers 0 to 15 fit Box2D's sixteen category bits; pairs with a higher layer are looked
    // up in the matrix.
    const bool fits = layer >= 0 && layer < 16;
    f.categoryBits = fits ? static_cast<uint16>(1u << layer) : 0;
    f.maskBits = fits ? static_cast<uint16>(owner.matrix_[layer] & 0xFFFFu) : 0;
    f.groupIndex = hosted ? 0 : -1;
    return f;
}

bool Physics::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider* a = colliderOf(fa);
    Collider* b = colliderOf(fb);
    if (!a || !b) return true;
    // Most pairs the broadphase finds (balls passing balls) are settled by the fixtures alone.
    const b2Filter& A = fa->GetFilterData();
    const b2Filter& B = fb->GetFilterData();
    const bool bothFit = A.categoryBits && B.categoryBits;
    if (bothFit && !(A.categoryBits & B.maskBits)) return false;
    // Two colliders without rigid bodies never meet, triggers included.
    if (A.groupIndex < 0 && B.groupIndex < 0) return false;
    if (fa->IsSensor() && fb->IsSensor()) return false;
    if (!bothFit && !owner.layersCollide(a->state()->builtLayer, b->state()->builtLayer))
        return false;
    // Nor do two at depths apart: one in front of the board passes what stands on it.
    if (!a->state()->depth.overlaps(b->state()->depth)) return false;
    return true;
}

namespace {
// The pair a contact belongs to: a trigger pair with the trigger first, a collision pair in a
// fixed order.
Physics::Impl::PairKey pairOf(Collider*& first, Collider*& second, bool trigger, b2Fixture* fa) {
    if (trigger) {
        if (!fa->IsSensor()) std::swap(first, second);
    } else if (second->id().key() < first->id().key()) {
        std::swap(first, second);
    }
    return {first->id().key(), second->id().key(), trigger};
}
}  // namespace

void Physics::Impl::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider* a = colliderOf(fa);
    Collider* b = colliderOf(fb);
    if (!a || !b) return;
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    Collider* first = a;
    Collider* second = b;
    Touch& touch = touching[pairOf(first, second, trigger, fa)];
    if (touch.contacts++ > 0) return;  // already in touch through another contact
    touch.first = first;
    touch.second = second;
    if (touch.held) {  // a rebuilt fixture touching again: the same stay
        touch.held = false;
        return;
    }
    if (muted) return;
    if (trigger) {
        enters.push_back(PairEvent{first, second});
        return;
    }
    CollisionEvent e;
    e.a = a;
    e.b = b;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    e.pointCount = contact->GetManifold()->pointCount;
    for (int i = 0; i < e.pointCount; ++i) e.points[i] = wm.points[i];
    e.normal = wm.normal;
    collisions.push_back(e);
}

void Physics::Impl::EndContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider* a = colliderOf(fa);
    Collider* b = colliderOf(fb);
    if (!a || !b) return;
    const bool trigger = fa->IsSensor() || fb->IsSensor();
    auto it = touching.find(pairOf(a, b, trigger, fa));
    if (it == touching.end() || --it->second.contacts > 0) return;
    if (muted) {
        if (holding)
            it->second.held = anyHeld = true;
        else
            touching.erase(it);
        return;
    }
    touching.erase(it);
    if (trigger) exits.push_back(PairEvent{a, b});
}

void Physics::Impl::releaseHeld() {
    auto present = [](const Ref<Collider>& r) {
        Collider* c = r.get();
        return c && c->isActiveAndEnabled() && c->state();
    };
    if (!anyHeld) return;
    anyHeld = false;  // every held pair goes now
    for (auto it = touching.begin(); it != touching.end();) {
        if (!it->second.held) {
            ++it;
            continue;
        }
        if (it->first.trigger && present(it->second.first) && present(it->second.second))
            exits.push_back(PairEvent{it->second.first, it->second.second});
        it = touching.erase(it);
    }
}

// --- registration ------------------------------------------------------------------------

void Physics::Impl::addBody(Rigidbody& rb) {
    auto*& st = PhysicsAccess::state(rb);
    assert(!st);
    st = new Rigidbody::BodyState();
    Transform* t = rb.transform();
    st->transform = t;
    Vec3 p = t->position();
    b2BodyDef def;
    def.type = rb.isKinematic() ? b2_kinematicBody : b2_dynamicBody;
    def.position = toB2(p);
    def.angle = t->rotation().planarAngleDegrees() * kDeg2Rad;
    def.fixedRotation = rb.freezeRotation();
    def.gravityScale = rb.useGravity() ? 1.0f : 0.0f;
    def.allowSleep = false;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&rb);
    if (!rb.isKinematic()) {
        Vec3 v = PhysicsAccess::pendingVelocity(rb);
        def.linearVelocity = toB2(v);
        def.angularVelocity = PhysicsAccess::pendingAngular(rb) * kDeg2Rad;
    }
    st->body = world.CreateBody(&def);
    st->lastPosition = def.position;
    st->lastAngle = def.angle;
    st->seenStamp = placementStamp(t);
    st->index = bodies.size();
    bodies.push_back(&rb);
    ++bodiesChanged;
    applyMass(rb);
    // Colliders of this object now ride on the body.
    for (Collider* c : rb.gameObject()->getComponents<Collider>())
        if (c->state()) c->state()->dirty = true;
}

void Physics::Impl::removeBody(Rigidbody& rb) {
    auto*& st = PhysicsAccess::state(rb);
    if (!st) return;
    Mute mute(*this);
    // Keep the velocity for a later re-enable, as the body had it.
    b2Vec2 v = st->body->GetLinearVelocity();
    PhysicsAccess::pendingVelocity(rb) = {v.x, v.y, 0};
    PhysicsAccess::pendingAngular(rb) = st->body->GetAngularVelocity() * kRad2Deg;
    // Only colliders of its own object ride on a body.
    for (Collider* c : rb.gameObject()->getComponents<Collider>()) {
        auto* cs = c->state();
        if (cs && cs->host == &rb) {
            cs->fixture = nullptr;  // destroyed with the body
            cs->host = nullptr;
            cs->dirty = true;
        }
    }
    world.DestroyBody(st->body);
    bodies[st->index] = bodies.back();
    PhysicsAccess::state(*bodies[st->index])->index = st->index;
    bodies.pop_back();
    ++bodiesChanged;
    delete st;
    st = nullptr;
}

void Physics::Impl::addCollider(Collider& c) {
    auto*& st = PhysicsAccess::state(c);
    assert(!st);
    st = new Collider::ShapeState();
    st->transform = c.transform();
    st->index = colliders.size();
    colliders.push_back(&c);
}

void Physics::Impl::destroyFixture(Collider& c) {
    auto* st = c.state();
    Mute mute(*this);
    if (st->fixture && st->host && st->host->state()) {
        st->host->state()->body->DestroyFixture(st->fixture);
        applyMass(*st->host);
    }
    st->fixture = nullptr;
    if (st->ownBody) world.DestroyBody(st->ownBody);
    st->ownBody = nullptr;
}

void Physics::Impl::removeCollider(Collider& c) {
    auto*& st = PhysicsAccess::state(c);
    if (!st) return;
    destroyFixture(c);
    colliders[st->index] = colliders.back();
    PhysicsAccess::state(*colliders[st->index])->index = st->index;
    colliders.pop_back();
    delete st;
    st = nullptr;
}

void Physics::Impl::applyMass(Rigidbody& rb) {
    b2Body* body = rb.state()->body;
    if (body->GetType() != b2_dynamicBody) return;
    body->ResetMassData();
    b2MassData md;
    body->GetMassData(&md);
    float ratio = md.mass > 0 ? rb.mass() / md.mass : 1.0f;
    md.mass = rb.mass();
    md.I = md.I > 0 ? md.I * ratio : 0;
    if (!rb.freezeRotation() && md.I <= 0) md.I = rb.mass() * 0.1f;
    body->SetMassData(&md);
}

// --- building shapes ---------------------------------------------------------------------

namespace {

float polygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return 0.5f * a;
}

// The farthest from the origin a collider's numbers may reach and still take part.
constexpr float kMaxCoordinate = 1e8f;

// Makes `shape` for the footprint, in the frame of a body at `origin` turned by `angle`.
// Returns false for a footprint too small to take part.
bool makeShape(const Footprint& fp, b2Vec2 origin, float angle, b2CircleShape& circle,
               b2PolygonShape& polygon, b2ChainShape& chain, b2Shape*& out) {
    // A placement gone wild (not finite, or far beyond any board) would trip Box2D's own
    // checks: such a footprint takes no part, like one of no size.
    const auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; };
    if (!sane(origin.x) || !sane(origin.y) || !sane(angle) || !sane(fp.radius) ||
        !sane(fp.center.x) || !sane(fp.center.y))
        return false;
    for (const Vec2& p : fp.points)
        if (!sane(p.x) || !sane(p.y)) return false;
    b2Rot r(-angle);
    auto local = [&](Vec2 w) { return b2Mul(r, b2Vec2(w.x - origin.x, w.y - origin.y)); };
    switch (fp.kind) {
        case Footprint::Kind::None:
            return false;
        case Footprint::Kind::Circle:
            if (fp.radius < 1e-4f) return false;
            circle.m_radius = fp.radius;
            circle.m_p = local(fp.center);
            out = &circle;
            return true;
        case Footprint::Kind::Polygon: {
            if (fp.points.size() < 3 || fp.points.size() > b2_maxPolygonVertices) return false;
            if (std::fabs(polygonArea(fp.points)) < 1e-5f) return false;
            b2Vec2 v[b2_maxPolygonVertices];
            for (size_t i = 0; i < fp.points.size(); ++i) v[i] = local(fp.points[i]);
            // Box2D refuses points closer than its welding distance: check before it asserts.
            for (size_t i = 0; i < fp.points.size(); ++i)
                for (size_t j = i + 1; j < fp.points.size(); ++j)
                    if (b2DistanceSquared(v[i], v[j]) < 4 * b2_linearSlop * b2_linearSlop)
                        return false;
            polygon.Set(v, static_cast<int32>(fp.points.size()));
            out = &polygon;
            return true;
        }
        case Footprint::Kind::Loop: {
            if (fp.points.size() < 3) return false;
            // A Box2D chain collides on the right of each edge only: run the loop clockwise so
            // that it faces its inside and holds bodies in.
            std::vector<b2Vec2> v;
            for (auto p = fp.points.rbegin(); p != fp.points.rend(); ++p) v.push_back(local(*p));
            for (size_t i = 0; i < v.size(); ++i)
                if (b2DistanceSquared(v[i], v[(i + 1) % v.size()]) <
                    4 * b2_linearSlop * b2_linearSlop)
                    return false;
            chain.Clear();
            chain.CreateLoop(v.data(), static_cast<int32>(v.size()));
            out = &chain;
            return true;
        }
    }
    return false;
}

}  // namespace

void Physics::Impl::rebuild(Collider& c, Rigidbody* host, Vec3 pos, Quat rot, Vec3 scale) {
    auto* st = c.state();
    {
        Mute hold(*this, true);
        destroyFixture(c);
    }
    st->host = host;
    st->builtHost = host;
    st->builtPosition = pos;
    st->builtRotation = rot;
    st->builtScale = scale;
    st->builtParams = st->paramsVersion;
    st->builtLayer = c.gameObject()->layer();
    st->builtTrigger = c.isTrigger();
    st->dirty = false;

    Footprint fp = c.footprint();
    b2Body* body;
    b2Vec2 origin;
    float angle;
    if (host) {
        body = host->state()->body;
        origin = body->GetPosition();
        angle = body->GetAngle();
    } else {
        origin = toB2(pos);
        angle = 0;
        body = nullptr;
    }
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2ChainShape chain;
    b2Shape* shape = nullptr;
    st->empty = !makeShape(fp, origin, angle, circle, polygon, chain, shape);
    if (st->empty) return;

    Mute mute(*this);
    if (!body) {
        b2BodyDef def;
        // A trigger with no rigid body of its own is a body held in place that reports
        // kinematic bodies too; Box2D lets only dynamic bodies touch a sensor. It sleeps:
        // Box2D still finds and updates its contacts with every awake body, and a sleeping
        // body costs the step no island; it wakes for the step after it is moved.
        def.type = c.isTrigger() ? b2_dynamicBody : b2_staticBody;
        def.position = origin;
        def.gravityScale = 0;
        def.fixedRotation = true;
        def.allowSleep = false;
        def.awake = !c.isTrigger();
        st->ownBody = world.CreateBody(&def);
        body = st->ownBody;
    }
    b2FixtureDef fd;
    fd.shape = shape;
    fd.density = 1;
    fd.friction = c.friction();
    fd.restitution = c.bounciness();
    fd.isSensor = c.isTrigger();
    fd.filter = filterOf(st->builtLayer, host != nullptr);
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&c);
    st->fixture = body->CreateFixture(&fd);
    if (host) applyMass(*host);
}

// --- the step ------------------------------------------------------------------------------

void Physics::Impl::syncBodies() {
    for (Rigidbody* rb : bodies) {
        auto* st = rb->state();
        b2Body* body = st->body;
        Transform* t = st->transform;
        // Unless the object or a parent changed since the body last agreed with it, there is
        // nothing to read.
        if (const uint64_t stamp = placementStamp(t); stamp != st->seenStamp) {
            st->seenStamp = stamp;
            Vec3 p = t->position();
            float angle = rb->freezeRotation() ? body->GetAngle()
                                               : t->rotation().planarAngleDegrees() * kDeg2Rad;
            b2Vec2 pos = toB2(p);
            // The game moved the object (teleport, tween, parent moved): the body follows.
            if (!samePose(pos, st->lastPosition) || angleDifference(angle, st->lastAngle) > 1e-5f) {
                body->SetTransform(pos, angle);
                body->SetAwake(true);
                st->lastPosition = pos;
                st->lastAngle = angle;
            }
        }
        if (body->GetType() == b2_kinematicBody) {
            body->SetLinearVelocity({0, 0});
            body->SetAngularVelocity(0);
        }
    }
}

void Physics::Impl::syncColliders() {
    for (Collider* c : colliders) {
        auto* st = c->state();
        // The body a collider rides on changes only when a body comes or goes, and that marks
        // the collider dirty: look it up only then.
        Rigidbody* host = st->dirty ? c->attachedRigidbody() : st->host;
        if (host && !host->state()) host = nullptr;
        Transform* t = st->transform;
        // Unchanged since the last step but for the body it rides on moving it (which the
        // fixture does with the body): nothing to rebuild, nowhere else to be.
        const uint64_t stamp = placementStamp(t);
        const bool placed = stamp == st->seenStamp || (host && host->state()->writtenTo == stamp &&
                                                       host->state()->writtenFrom == st->seenStamp);
        st->seenStamp = stamp;
        if (placed && !st->dirty && st->builtHost == host && st->builtParams == st->paramsVersion &&
            st->builtLayer == c->gameObject()->layer() && st->builtTrigger == c->isTrigger()) {
            // A trigger's body sleeps where it was put (a move wakes it for one step). Putting
            // it there again every step also has Box2D look for new pairs at the start of the
            // step, which pairs made since (a body moved to another depth, a body turned
            // kinematic) count on to touch within that step.
            if (st->ownBody && st->ownBody->GetType() == b2_dynamicBody) {
                st->ownBody->SetLinearVelocity({0, 0});
                st->ownBody->SetAngularVelocity(0);
                st->ownBody->SetTransform(toB2(st->builtPosition), 0);
                st->ownBody->SetAwake(false);
            }
            continue;
        }
        Vec3 pos = t->position();
        Quat rot = t->rotation();
        Vec3 scale = t->lossyScale();
        // A collider that went to another depth is filtered again, in this step, against what
        // it touches and what lies around it.
        const DepthSpan depth = c->depthSpan();
        const bool depthMoved = std::fabs(depth.nearest - st->depth.nearest) > 1e-6f ||
                                std::fabs(depth.farthest - st->depth.farthest) > 1e-6f;
        st->depth = depth;
        if (depthMoved && st->fixture) st->fixture->Refilter();
        bool shapeSame = st->builtHost == host && st->builtParams == st->paramsVersion &&
                         st->builtLayer == c->gameObject()->layer() &&
                         st->builtTrigger == c->isTrigger() &&
                         nearlyEqual(scale, st->builtScale, 1e-6f);
        if (!host) shapeSame = shapeSame && nearlyEqual(rot, st->builtRotation, 1e-7f);
        if (st->dirty || !shapeSame) {
            rebuild(*c, host, pos, rot, scale);
            continue;
        }
        if (!host && !nearlyEqual(pos, st->builtPosition, 1e-6f)) {
            st->builtPosition = pos;
            if (st->ownBody) {
                st->ownBody->SetTransform(toB2(pos), 0);
                st->ownBody->SetAwake(true);
            } else if (st->empty) {
                rebuild(*c, host, pos, rot, scale);
            }
        }
        if (st->ownBody && st->ownBody->GetType() == b2_dynamicBody) {
            st->ownBody->SetLinearVelocity({0, 0});
            st->ownBody->SetAngularVelocity(0);
            st->ownBody->SetTransform(toB2(pos), 0);
        }
    }
}

void Physics::Impl::writeBack() {
    for (Rigidbody* rb : bodies) {
        auto* st = rb->state();
        b2Body* body = st->body;
        if (body->GetType() != b2_dynamicBody) continue;
        b2Vec2 p = body->GetPosition();
        float angle = body->GetAngle();
        if (samePose(p, st->lastPosition) && std::fabs(angle - st->lastAngle) < 1e-7f) continue;
        Transform* t = st->transform;
        st->writtenFrom = placementStamp(t);
        Vec3 wp = t->position();
        t->setPosition({p.x, p.y, wp.z});
        if (!rb->freezeRotation()) t->setRotation(turnAboutZ(body->GetTransform().q));
        // The newest stamp of all, so the chain's too.
        st->writtenTo = st->seenStamp = t->changeStamp();
        st->lastPosition = p;
        st->lastAngle = angle;
    }
}

void Physics::step(float dt) {
    impl_->syncBodies();
    impl_->syncColliders();
    impl_->syncJoints();
    impl_->world.Step(dt, 8, 3);
    impl_->releaseHeld();
    impl_->writeBack();
}

void Physics::deliverEvents() {
    auto& I = *impl_;
    auto enters = std::move(I.enters);
    auto exits = std::move(I.exits);
    auto collisions = std::move(I.collisions);
    I.enters.clear();
    I.exits.clear();
    I.collisions.clear();

    auto live = [](const Ref<Collider>& r) -> Collider* {
        Collider* c = r.get();
        return c && c->isActiveAndEnabled() && c->state() ? c : nullptr;
    };
    auto dispatch = [](GameObject* go, auto&& call) {
        std::vector<Ref<Component>> targets;
        for (auto& c : go->components()) targets.emplace_back(c.get());
        for (auto& r : targets)
            if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*c);
    };
    auto triggerPhase = [&](std::vector<Impl::PairEvent>& list, bool enter) {
        for (auto& e : list) {
            Collider* t = live(e.trigger);
            Collider* o = live(e.other);
            if (!t || !o) continue;
            dispatch(t->gameObject(), [&](Component& c) {
                if (Collider* other = live(e.other))
                    enter ? c.OnTriggerEnter(*other) : c.OnTriggerExit(*other);
            });
            if (!(t = live(e.trigger)) || !(o = live(e.other))) continue;
            dispatch(o->gameObject(), [&](Component& c) {
                if (Collider* trig = live(e.trigger))
                    enter ? c.OnTriggerEnter(*trig) : c.OnTriggerExit(*trig);
            });
        }
    };
    triggerPhase(enters, true);
    triggerPhase(exits, false);

    for (auto& e : collisions) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = live(side == 0 ? e.a : e.b);
            Collider* other = live(side == 0 ? e.b : e.a);
            if (!self || !other) break;
            Collision col;
            col.collider = other;
            Rigidbody* otherBody = bodyOf(*other);
            col.rigidbody = otherBody;
            float z = self->transform()->position().z;
            b2Vec2 n = side == 0 ? -e.normal : e.normal;  // toward self
            for (int i = 0; i < e.pointCount; ++i)
                col.contacts.push_back({{e.points[i].x, e.points[i].y, z}, {n.x, n.y, 0}});
            Rigidbody* selfBody = bodyOf(*self);
            Vec3 vs = selfBody ? selfBody->velocity() : Vec3{};
            Vec3 vo = otherBody ? otherBody->velocity() : Vec3{};
            col.relativeVelocity = vo - vs;
            dispatch(self->gameObject(), [&](Component& c) { c.OnCollisionEnter(col); });
        }
    }
}

// --- ray casts -----------------------------------------------------------------------------

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, uint32_t mask,
                                           bool hitTriggers) const {
    std::optional<RaycastHit> best;
    float dirLen = ray.direction.length();
    if (dirLen < 1e-6f || std::fabs(ray.direction.z) < 1e-6f) return best;
    for (Collider* c : impl_->colliders) {
        GameObject* go = c->gameObject();
        if (!(mask & layerBit(go->layer()))) continue;
        if (!hitTriggers && c->isTrigger()) continue;
        float z = c->transform()->position().z;
        float t = (z - ray.origin.z) / ray.direction.z;
        if (t < 0) continue;
        float distance = t * dirLen;
        if (distance > maxDistance || (best && distance >= best->distance)) continue;
        Vec3 p = ray.origin + ray.direction * t;
        if (!c->containsPoint({p.x, p.y})) continue;
        best = RaycastHit{c, p, distance};
    }
    return best;
}

std::optional<RaycastHit> Physics::raycastFromScreen(Vec2 screen, uint32_t mask,
                                                     float maxDistance) const {
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    return raycast(cam->screenPointToRay(screen), maxDistance, mask);
}

}  // namespace pb
