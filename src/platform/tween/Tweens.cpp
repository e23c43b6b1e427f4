/*
 * Moves transforms, colours, fill amounts and free values from a start to an end over time. add
 * puts a tween in a slot and lists it in active_ by slot and generation; a TweenRef holds the same
 * pair, so a handle to an ended tween finds nothing. update waits out the delay, reads the start
 * value, applies the eased progress and, at the end, releases the slot and calls the callback.
 * Freed slots are reused through free_, while their old entries in active_ stay until update
 * sweeps them out.
 */
#include "pb/tween/Tweens.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "pb/core/Component.h"
#include "pb/core/Transform.h"
#include "pb/ui/Graphic.h"
#include "pb/ui/Image.h"

namespace pb {

float evaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // The two halves meet at t = 0.5: 2 * 0.25 and -1 + 3 * 0.5 both give 0.5.
            return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: {
            float u = t - 1;
            return u * u * u + 1;
        }
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::OutBack: {
            // Runs past the target and comes back: at t = 0.5, u is -0.5 and the result is about
            // 1.088, while t = 1 gives exactly 1. Setters can therefore receive values beyond the
            // end value.
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

TweenRef& TweenRef::setDelay(float seconds) {
    // Without a live tween the setters do nothing, and chaining still works. A delay set on a
    // tween already running holds it where it is, because update looks at the delay first.
    if (auto* d = owner_ ? owner_->find(slot_, generation_) : nullptr) d->delay = seconds;
    return *this;
}
TweenRef& TweenRef::setEase(Ease ease) {
    if (auto* d = owner_ ? owner_->find(slot_, generation_) : nullptr) d->ease = ease;
    return *this;
}
TweenRef& TweenRef::onComplete(std::function<void()> callback) {
    if (auto* d = owner_ ? owner_->find(slot_, generation_) : nullptr)
        d->onComplete = std::move(callback);
    return *this;
}
bool TweenRef::active() const {
    return owner_ && owner_->find(slot_, generation_);
}
void TweenRef::kill() {
    // release drops the completion callback, so a killed tween ends without calling it.
    if (owner_ && owner_->find(slot_, generation_)) owner_->release(slot_);
}

Tweens::Tweens() {
    // Slot 0 is a placeholder that find refuses, so the number 0 never names a tween.
    slots_.push_back({});
}

Tweens::Data* Tweens::find(uint32_t slot, uint32_t generation) {
    if (slot == 0 || slot >= slots_.size()) return nullptr;
    Data& d = slots_[slot];
    // The slot may already serve a later tween: a handle with generation 4 finds nothing once the
    // slot has moved on to 5.
    return d.live && d.generation == generation ? &d : nullptr;
}

TweenRef Tweens::add(Kind kind, Object* target, const float* to, int n, float duration) {
    // With NDEBUG the assert is gone and target->id() would run on null, so callers must pass a
    // live object.
    assert(target);
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Data& d = slots_[slot];
    uint32_t gen = d.generation;
    // The reset clears what the last tween left in the slot. The generation is carried across it,
    // or old handles could match again.
    d = Data{};
    d.generation = gen;
    d.live = true;
    d.kind = kind;
    // The id serves to check that the object still exists, the pointer to reach it; update
    // compares the two before using the pointer.
    d.target = target->id();
    d.targetPtr = target;
    d.duration = duration;
    for (int i = 0; i < n; ++i) d.to[i] = to[i];
    active_.push_back({slot, gen});
    ++live_;
    return TweenRef(this, slot, gen);
}

TweenRef Tweens::move(Transform* t, Vec3 p, float duration) {
    float to[3] = {p.x, p.y, p.z};
    return add(Kind::Move, t, to, 3, duration);
}
TweenRef Tweens::localMove(Transform* t, Vec3 p, float duration) {
    float to[3] = {p.x, p.y, p.z};
    return add(Kind::LocalMove, t, to, 3, duration);
}
TweenRef Tweens::moveX(Transform* t, float x, float duration) {
    return add(Kind::MoveX, t, &x, 1, duration);
}
TweenRef Tweens::moveY(Transform* t, float y, float duration) {
    return add(Kind::MoveY, t, &y, 1, duration);
}
TweenRef Tweens::scale(Transform* t, Vec3 s, float duration) {
    float to[3] = {s.x, s.y, s.z};
    return add(Kind::Scale, t, to, 3, duration);
}
TweenRef Tweens::color(Graphic* g, Color c, float duration) {
    float to[4] = {c.r, c.g, c.b, c.a};
    return add(Kind::Color, g, to, 4, duration);
}
TweenRef Tweens::fade(Graphic* g, float alpha, float duration) {
    return add(Kind::Fade, g, &alpha, 1, duration);
}
TweenRef Tweens::fillAmount(Image* image, float target, float duration) {
    return add(Kind::Fill, image, &target, 1, duration);
}
TweenRef Tweens::value(Component* owner, float from, float to, float duration,
                       std::function<void(float)> setter) {
    TweenRef r = add(Kind::Value, static_cast<Object*>(owner), &to, 1, duration);
    // The handle leads back to the slot just filled. The start is stored here because readStart
    // has nothing to read for a free value.
    Data* d = find(r.slot_, r.generation_);
    d->from[0] = from;
    d->setter = std::move(setter);
    return r;
}

void Tweens::release(uint32_t slot) {
    Data& d = slots_[slot];
    // A second release must do nothing, or free_ would hold the slot twice and two tweens would
    // share it.
    if (!d.live) return;
    d.live = false;
    d.onComplete = nullptr;
    d.setter = nullptr;
    d.targetPtr = nullptr;
    // The new generation makes existing handles and active_ entries stale; a wrap past the largest
    // number lands on 1, skipping 0.
    if (++d.generation == 0) d.generation = 1;
    free_.push_back(slot);
    --live_;
}

int Tweens::kill(const Object* target) {
    if (!target) return 0;
    int n = 0;
    // release leaves active_ alone, so the loop can go on while tweens end. Value tweens are
    // matched by their owner.
    for (const Entry& e : active_) {
        Data* d = find(e.slot, e.generation);
        if (d && d->target == target->id()) {
            release(e.slot);
            ++n;
        }
    }
    return n;
}

int Tweens::countFor(const Object* target) const {
    int n = 0;
    for (const Entry& e : active_) {
        const Data& d = slots_[e.slot];
        // A slot killed and reused before the next update is listed twice in active_; the
        // generation test counts only the current entry.
        if (d.live && d.generation == e.generation && target && d.target == target->id()) ++n;
    }
    return n;
}

// Called when the delay is over, not at creation, so a delayed tween starts from wherever its
// target is by then. The casts rely on the creating functions pairing each kind with the right
// target type.
void Tweens::readStart(Data& d) {
    switch (d.kind) {
        case Kind::Move: {
            Vec3 p = static_cast<Transform*>(d.targetPtr)->position();
            d.from[0] = p.x, d.from[1] = p.y, d.from[2] = p.z;
            break;
        }
        case Kind::LocalMove: {
            Vec3 p = static_cast<Transform*>(d.targetPtr)->localPosition();
            d.from[0] = p.x, d.from[1] = p.y, d.from[2] = p.z;
            break;
        }
        case Kind::MoveX:
            d.from[0] = static_cast<Transform*>(d.targetPtr)->position().x;
            break;
        case Kind::MoveY:
            d.from[0] = static_cast<Transform*>(d.targetPtr)->position().y;
            break;
        case Kind::Scale: {
            Vec3 s = static_cast<Transform*>(d.targetPtr)->localScale();
            d.from[0] = s.x, d.from[1] = s.y, d.from[2] = s.z;
            break;
        }
        case Kind::Color: {
            Color c = static_cast<Graphic*>(d.targetPtr)->color();
            d.from[0] = c.r, d.from[1] = c.g, d.from[2] = c.b, d.from[3] = c.a;
            break;
        }
        case Kind::Fade:
            d.from[0] = static_cast<Graphic*>(d.targetPtr)->color().a;
            break;
        case Kind::Fill:
            d.from[0] = static_cast<Image*>(d.targetPtr)->fillAmount();
            break;
        case Kind::Value:
            break;  // given at creation
    }
}

void Tweens::apply(Data& d, float k) {
    // `k` may exceed 1 with OutBack: from 10 to 20 with k = 1.1 gives 21.
    auto lerp1 = [&](int i) { return d.from[i] + (d.to[i] - d.from[i]) * k; };
    switch (d.kind) {
        case Kind::Move:
            static_cast<Transform*>(d.targetPtr)->setPosition({lerp1(0), lerp1(1), lerp1(2)});
            break;
        case Kind::LocalMove:
            static_cast<Transform*>(d.targetPtr)->setLocalPosition({lerp1(0), lerp1(1), lerp1(2)});
            break;
        case Kind::MoveX: {
            auto* t = static_cast<Transform*>(d.targetPtr);
            // Only x is replaced in the position as it is now, so a moveY on the same target can
            // run at the same time.
            Vec3 p = t->position();
            p.x = lerp1(0);
            t->setPosition(p);
            break;
        }
        case Kind::MoveY: {
            auto* t = static_cast<Transform*>(d.targetPtr);
            Vec3 p = t->position();
            p.y = lerp1(0);
            t->setPosition(p);
            break;
        }
        case Kind::Scale:
            static_cast<Transform*>(d.targetPtr)->setLocalScale({lerp1(0), lerp1(1), lerp1(2)});
            break;
        case Kind::Color:
            static_cast<Graphic*>(d.targetPtr)->setColor({lerp1(0), lerp1(1), lerp1(2), lerp1(3)});
            break;
        case Kind::Fade: {
            auto* g = static_cast<Graphic*>(d.targetPtr);
            // Takes the current colour and changes only its alpha, leaving other changes to the
            // colour in place.
            g->setColor(g->color().withAlpha(lerp1(0)));
            break;
        }
        case Kind::Fill:
            static_cast<Image*>(d.targetPtr)->setFillAmount(lerp1(0));
            break;
        case Kind::Value:
            if (d.setter) d.setter(lerp1(0));
            break;
    }
}

void Tweens::update(double dt) {
    const size_t count = active_.size();  // tweens made during this update wait a frame
    for (size_t i = 0; i < count; ++i) {
        // A copy, because a callback may add tweens and move the storage of active_.
        const Entry e = active_[i];
        Data* d = find(e.slot, e.generation);
        if (!d) continue;
        if (ObjectDb::instance().find(d->target) != d->targetPtr || !d->targetPtr) {
            release(e.slot);  // target destroyed: dropped without a word
            continue;
        }
        double step = dt;
        if (d->delay > 0) {
            d->delay -= step;
            // Time left over from the delay goes into the tween: a delay of 0.05 with a step of
            // 0.08 leaves 0.03 to play. The tolerance keeps rounding from costing another frame.
            if (d->delay > 1e-6) continue;
            step = -d->delay;
            d->delay = 0;
        }
        if (!d->started) {
            readStart(*d);
            d->started = true;
        }
        d->elapsed += step;
        // Done once the duration has passed, give or take the rounding of summed frame times.
        float p = d->duration <= 0 || d->elapsed + 1e-6 >= d->duration
                      ? 1.0f
                      : static_cast<float>(d->elapsed / d->duration);
        // The last step uses exactly 1 rather than the curve, whose rounding could miss the end.
        apply(*d, p >= 1.0f ? 1.0f : evaluateEase(d->ease, p));
        // A callback may add tweens and grow slots_: nothing below uses `d`.
        if (p >= 1.0f) {
            // Taken out first because release clears it. The slot is released before the call, so
            // the callback sees this tween as inactive and may start another in the same slot.
            auto callback = std::move(slots_[e.slot].onComplete);
            release(e.slot);
            if (callback) callback();
        }
    }
    // Tweens added during this update have matching generations and stay for the next one.
    std::erase_if(active_, [this](const Entry& e) {
        const Data& d = slots_[e.slot];
        return !d.live || d.generation != e.generation;
    });
}

}  // namespace pb
