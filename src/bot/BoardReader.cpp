#include "bot/BoardReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/SceneObjects.h"
#include "balls/BallBehaviour.h"
#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "bot/SceneQueries.h"
#include "flow/ReferansHolder.h"
#include "pb/core/Engine.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"

namespace bot {

namespace {

// A rope shorter than this catches too little to be worth a pin pair.
constexpr float kShortestRope = 1.0f;
// A rope is kept this much under its longest, so that it keeps its collider.
constexpr float kLengthMargin = 0.95f;
// How far and how finely a thrown ball's path is followed.
constexpr float kPathSeconds = 2.5f;
constexpr float kPathStep = 0.02f;
constexpr float kLowestPath = -9.0f;
// A remembered ball counts for a rope when it was this far above it, at most.
constexpr float kBallBand = 2.5f;
// A new rope needs this score to be worth buying.
constexpr double kWorthARope = 0.05;
// How a thrown ball's bounces are followed to weigh a rope: for this long, in steps this fine,
// off ropes this thick (the ball's radius and half the rope's collider), with the bounce of the
// rope's collider.
constexpr float kBounceSeconds = 5.0f;
constexpr float kBounceStep = 0.01f;
constexpr float kContactReach = 0.5f * BallBehaviour::kScale + 0.1f;
constexpr float kRopeBounce = 0.6f;
// A hit of a followed bounce weighs this much against a path's first crossing.
constexpr double kHitWeight = 1.0;
constexpr float kThrowSpread[] = {-0.2f, 0.0f, 0.2f};

// The pin a handle stands on, or null while it is off the board.
pb::GameObject* pinOf(const Handle* handle) {
    if (!handle || !handle->firstSet) return nullptr;
    pb::GameObject* pin = handle->currentPin.get();
    return live(pin) ? pin : nullptr;
}

float cross(pb::Vec3 o, pb::Vec3 a, pb::Vec3 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the board segments p-q and a-b cross.
bool crosses(pb::Vec3 p, pb::Vec3 q, pb::Vec3 a, pb::Vec3 b) {
    const float d1 = cross(a, b, p), d2 = cross(a, b, q);
    const float d3 = cross(p, q, a), d4 = cross(p, q, b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The first step of a path that crosses the segment, or the path's length when none does.
size_t firstCrossing(const std::vector<pb::Vec3>& path, pb::Vec3 a, pb::Vec3 b) {
    for (size_t k = 0; k + 1 < path.size(); ++k)
        if (crosses(path[k], path[k + 1], a, b)) return k;
    return path.size();
}

float planeDot(pb::Vec3 a, pb::Vec3 b) {
    return a.x * b.x + a.y * b.y;
}

struct FreePin {
    int index = 0;  // in the pin list
    pb::Vec3 at;
};

// Rope hits of one ball thrown from `p` at `v`, followed through its bounces off the ropes
// `ropes` (pairs of ends) for kBounceSeconds or until it falls below the board.
int bounceHits(pb::Vec3 p, pb::Vec3 v, pb::Vec3 g, float speed,
               const std::vector<std::pair<pb::Vec3, pb::Vec3>>& ropes) {
    int hits = 0;
    int last = -1;  // the rope last struck: a ball leaves it before striking it again
    for (float t = 0; t < kBounceSeconds && p.y > kLowestPath; t += kBounceStep) {
        v = v + g * kBounceStep;
        p = p + v * kBounceStep;
        int touching = -1;
        for (size_t r = 0; r < ropes.size(); ++r) {
            const pb::Vec3 a = ropes[r].first, ab = ropes[r].second - a;
            const float len2 = planeDot(ab, ab);
            if (len2 <= 0) continue;
            const float u = std::clamp(planeDot(p - a, ab) / len2, 0.0f, 1.0f);
            const pb::Vec3 closest = a + ab * u;
            pb::Vec3 off = p - closest;
            off.z = 0;
            const float d = std::sqrt(planeDot(off, off));
            if (d >= kContactReach) continue;
            touching = static_cast<int>(r);
            const pb::Vec3 n = d > 1e-5f ? off * (1 / d) : pb::Vec3{-ab.y, ab.x, 0}.normalized();
            p = closest + n * kContactReach;
            const float into = planeDot(v, n);
            if (into >= 0 || static_cast<int>(r) == last) continue;
            // The rope's own bounce, then the ball's rule: never downward, always at its speed.
            const pb::Vec3 after = v - n * ((1 + kRopeBounce) * into);
            pb::Vec3 out = BallBehaviour::bounceDirection(after);
            out.z = 0;
            if (planeDot(out, out) < 1e-8f) out = n;
            v = out.normalized() * speed;
            ++hits;
            break;
        }
        last = touching;
    }
    return hits;
}

}  // namespace

void BoardReader::newScene() {
    balls_.clear();
    plannedSecond_.clear();
    dragTries_.clear();
    ropeSeen_.clear();
}

void BoardReader::observe(pb::Engine& engine) {
    app::forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (!live(go) || !go->compareTag("Ball")) return false;
        const pb::Rigidbody* body = go->getComponent<pb::Rigidbody>();
        if (body && body->isKinematic()) return false;  // still queued or gliding in
        balls_.push_back(go->transform()->position());
        if (balls_.size() > kRememberedBalls) balls_.pop_front();
        return false;
    });
}

std::vector<std::vector<pb::Vec3>> BoardReader::throwPaths(pb::Engine& engine) const {
    std::vector<std::vector<pb::Vec3>> paths;
    ReferansHolder* registry = ReferansHolder::instance.get();
    const BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    if (!thrower) return paths;
    float mass = 1;
    if (const pb::GameObject* ball = thrower->ballPrefab.get())
        if (const pb::Rigidbody* body = ball->getComponent<pb::Rigidbody>())
            mass = std::max(body->mass(), 1e-3f);
    const pb::Vec3 g = engine.physics().gravity();
    for (size_t s = 0; s < thrower->throwPoints.size() && s < thrower->throwForces.size(); ++s) {
        const pb::Transform* point = thrower->throwPoints[s].get();
        if (!point) continue;
        const pb::Vec3 p0 = point->position();
        const pb::Vec3 v0 = thrower->throwForces[s] * (1.0f / mass);
        std::vector<pb::Vec3> path;
        for (float t = 0; t <= kPathSeconds; t += kPathStep) {
            const pb::Vec3 p = p0 + v0 * t + g * (0.5f * t * t);
            path.push_back({p.x, p.y, 0});
            if (p.y < kLowestPath) break;
        }
        paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<BoardReader::Throw> BoardReader::throwStarts() const {
    std::vector<Throw> throws;
    ReferansHolder* registry = ReferansHolder::instance.get();
    const BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    if (!thrower) return throws;
    float mass = 1, speed = 7.5f;
    if (const pb::GameObject* ball = thrower->ballPrefab.get()) {
        if (const pb::Rigidbody* body = ball->getComponent<pb::Rigidbody>())
            mass = std::max(body->mass(), 1e-3f);
        if (const BallBehaviour* behaviour = ball->getComponent<BallBehaviour>())
            speed = behaviour->force;
    }
    for (size_t s = 0; s < thrower->throwPoints.size() && s < thrower->throwForces.size(); ++s) {
        const pb::Transform* point = thrower->throwPoints[s].get();
        if (!point) continue;
        // Balls jostle: each slot's throw a little to either side as well.
        for (const float dx : kThrowSpread) {
            const pb::Vec3 p = point->position();
            throws.push_back({{p.x + dx, p.y, 0}, thrower->throwForces[s] * (1.0f / mass), speed});
        }
    }
    return throws;
}

double BoardReader::score(pb::Vec3 a, pb::Vec3 b, const std::vector<Segment>& set,
                          const std::vector<std::vector<pb::Vec3>>& paths) const {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0) return 0;
    // A level rope sends the balls straight back up into it; a steep one lets them slide off.
    const double level = std::abs(dx) / length;
    double total = 0;
    for (const auto& path : paths) {
        size_t shadow = path.size();
        for (const Segment& s : set) shadow = std::min(shadow, firstCrossing(path, s.a, s.b));
        if (firstCrossing(path, a, b) < shadow) total += 1 + 0.5 * level;
    }
    // Where the balls have been: those just above the rope would have come down on it.
    if (!balls_.empty() && std::abs(dx) > 1e-3f) {
        const float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        int above = 0;
        for (const pb::Vec3& p : balls_) {
            if (p.x < lo || p.x > hi) continue;
            const float lineY = a.y + dy * (p.x - a.x) / dx;
            if (p.y > lineY && p.y - lineY <= kBallBand) ++above;
        }
        total += 1.5 * above / static_cast<double>(balls_.size());
    }
    return total + 0.05 * level;
}

std::optional<BoardReader::Placement> BoardReader::nextPlacement(pb::Engine& engine,
                                                                 std::mt19937_64& rng) {
    ReferansHolder* registry = ReferansHolder::instance.get();
    Pins* list = registry ? registry->pins.get() : nullptr;
    if (!list) return std::nullopt;
    const std::vector<Rope*> all = activeRopes(engine);
    std::vector<Segment> set;
    for (Rope* rope : all) {
        pb::GameObject* a = pinOf(handleOf(*rope, 0));
        pb::GameObject* b = pinOf(handleOf(*rope, 1));
        if (a && b) set.push_back({a->transform()->position(), b->transform()->position()});
    }
    std::vector<FreePin> free;
    for (size_t i = 0; i < list->pins.size(); ++i) {
        const pb::GameObject* go = list->pins[i].get();
        const Pin* pin = go ? go->getComponent<Pin>() : nullptr;
        if (!pin || pin->isFull || !live(go)) continue;
        free.push_back({static_cast<int>(i), go->transform()->position()});
    }
    const auto paths = throwPaths(engine);
    // The hits a rope adds to the followed bounces of the thrown balls, over those of the ropes
    // already set.
    std::vector<std::pair<pb::Vec3, pb::Vec3>> ropes;
    for (const Segment& s : set) ropes.push_back({s.a, s.b});
    const auto throws = throwStarts();
    const pb::Vec3 g = engine.physics().gravity();
    auto hitsWith = [&](const std::vector<std::pair<pb::Vec3, pb::Vec3>>& with) {
        int n = 0;
        for (const Throw& start : throws)
            n += bounceHits(start.at, start.velocity, g, start.speed, with);
        return n;
    };
    const int hitsNow = hitsWith(ropes);
    auto gain = [&](pb::Vec3 a, pb::Vec3 b) {
        ropes.push_back({a, b});
        const int n = hitsWith(ropes);
        ropes.pop_back();
        return kHitWeight * std::max(n - hitsNow, 0) / std::max<double>(throws.size(), 1);
    };

    std::map<int, pb::Vec3> seen;
    std::optional<Placement> placement;
    for (Rope* rope : all) {
        const pb::Vec3 at = rope->transform()->position();
        seen[rope->index] = at;
        // A rope on its way in is taken once it stands still.
        auto last = ropeSeen_.find(rope->index);
        if (last == ropeSeen_.end() || pb::distance(last->second, at) > 1e-4f) continue;
        for (size_t h = 0; h < 2 && !placement; ++h) {
            Handle* handle = handleOf(*rope, h);
            if (!handle || handle->firstSet) continue;
            const int key = rope->index * 2 + static_cast<int>(h);
            if (dragTries_[key] >= kDragTries) continue;
            const float longest = rope->maxDistance * kLengthMargin;
            const pb::GameObject* fixed = pinOf(handleOf(*rope, 1 - h));
            const pb::Vec3 from = rope->handles[h].get()->position();
            // Candidates: (pin for this handle, pin for the other one or -1), best score only.
            std::vector<std::pair<int, int>> best;
            double top = -std::numeric_limits<double>::max();
            auto consider = [&](int pin, int other, double s) {
                if (s > top + 1e-9) {
                    top = s;
                    best.clear();
                }
                if (s >= top - 1e-9) best.push_back({pin, other});
            };
            if (fixed) {
                const pb::Vec3 a = fixed->transform()->position();
                const auto planned = plannedSecond_.find(rope->index);
                for (const FreePin& p : free) {
                    const float d = pb::distance(a, p.at);
                    if (d < kShortestRope || d > longest) continue;
                    // The pin chosen with the first handle, while it is still free.
                    const double bonus =
                        planned != plannedSecond_.end() && planned->second == p.index ? 1e6 : 0;
                    consider(p.index, -1, bonus + score(a, p.at, set, paths) + gain(a, p.at));
                }
            } else {
                // Both handles off the board: the best pair, this handle to its nearer end.
                for (size_t i = 0; i < free.size(); ++i) {
                    for (size_t j = i + 1; j < free.size(); ++j) {
                        const float d = pb::distance(free[i].at, free[j].at);
                        if (d < kShortestRope || d > longest) continue;
                        const bool iFirst =
                            pb::distance(from, free[i].at) <= pb::distance(from, free[j].at);
                        const FreePin& near = iFirst ? free[i] : free[j];
                        const FreePin& far = iFirst ? free[j] : free[i];
                        consider(near.index, far.index,
                                 score(near.at, far.at, set, paths) + gain(near.at, far.at));
                    }
                }
            }
            if (best.empty()) continue;
            const auto [pin, other] =
                best[std::uniform_int_distribution<size_t>(0, best.size() - 1)(rng)];
            ++dragTries_[key];
            if (other >= 0) plannedSecond_[rope->index] = other;
            placement =
                Placement{rope->index, static_cast<int>(h), from,
                          list->pins[static_cast<size_t>(pin)].get()->transform()->position()};
        }
    }
    ropeSeen_ = std::move(seen);
    return placement;
}

int BoardReader::setRopes(pb::Engine& engine) const {
    int n = 0;
    for (Rope* rope : activeRopes(engine))
        if (pinOf(handleOf(*rope, 0)) && pinOf(handleOf(*rope, 1))) ++n;
    return n;
}

bool BoardReader::roomForRope(pb::Engine& engine) const {
    ReferansHolder* registry = ReferansHolder::instance.get();
    Pins* list = registry ? registry->pins.get() : nullptr;
    const BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr;
    if (!list || !thrower || thrower->ropeCount > 0) return false;
    std::vector<Segment> set;
    for (Rope* rope : activeRopes(engine)) {
        pb::GameObject* a = pinOf(handleOf(*rope, 0));
        pb::GameObject* b = pinOf(handleOf(*rope, 1));
        if (!a || !b) return false;  // a rope still waits for its pins
        set.push_back({a->transform()->position(), b->transform()->position()});
    }
    std::vector<pb::Vec3> free;
    for (const auto& ref : list->pins) {
        const pb::GameObject* go = ref.get();
        const Pin* pin = go ? go->getComponent<Pin>() : nullptr;
        if (pin && !pin->isFull && live(go)) free.push_back(go->transform()->position());
    }
    const auto paths = throwPaths(engine);
    const pb::GameObject* prefab = thrower->ropePrefab.get();
    const Rope* model = prefab ? prefab->getComponent<Rope>() : nullptr;
    if (!model) return false;
    const float longest = model->maxDistance * kLengthMargin;
    for (size_t i = 0; i < free.size(); ++i)
        for (size_t j = i + 1; j < free.size(); ++j) {
            const float d = pb::distance(free[i], free[j]);
            if (d >= kShortestRope && d <= longest &&
                score(free[i], free[j], set, paths) >= kWorthARope)
                return true;
        }
    return false;
}

}  // namespace bot
