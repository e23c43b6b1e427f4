// Tweens: values that move toward a target over a duration.
//
//   auto& tw = pb::engine().tweens();
//   tw.move(ball->transform(), target, 1.0f).setEase(pb::Ease::Linear).onComplete([]{...});
//
// Rules (docs/runtime.md): a tween reads its start value when it first runs after its delay;
// one created during the tween update first runs in the next frame; the completion callback
// runs in the update in which the tween reaches its end, after the final value is applied;
// kill() stops the tweens of a target without completing them; tweens keep running on an
// inactive object and are dropped silently when their target is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pb/core/Object.h"
#include "pb/math/Vector.h"

namespace pb {

class Transform;
class Graphic;
class Image;
class Component;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InOutSine, OutBack };
inline constexpr Ease kDefaultEase = Ease::OutQuad;
float evaluateEase(Ease ease, float t);

class Tweens;

// Refers to a tween for setting it up right after creation; stale once the tween has ended.
class TweenRef {
public:
    TweenRef() = default;
    TweenRef& setDelay(float seconds);
    TweenRef& setEase(Ease ease);
    TweenRef& onComplete(std::function<void()> callback);
    bool active() const;
    void kill();

private:
    friend class Tweens;
    TweenRef(Tweens* owner, uint32_t slot, uint32_t generation)
        : owner_(owner), slot_(slot), generation_(generation) {}
    Tweens* owner_ = nullptr;
    uint32_t slot_ = 0, generation_ = 0;
};

class Tweens {
public:
    Tweens();

    TweenRef move(Transform* t, Vec3 worldTarget, float duration);
    TweenRef localMove(Transform* t, Vec3 localTarget, float duration);
    // One world axis only; the other axes stay free for others to change.
    TweenRef moveX(Transform* t, float worldX, float duration);
    TweenRef moveY(Transform* t, float worldY, float duration);
    TweenRef scale(Transform* t, Vec3 localScale, float duration);
    TweenRef scale(Transform* t, float uniform, float duration) {
        return scale(t, Vec3{uniform, uniform, uniform}, duration);
    }
    TweenRef color(Graphic* g, Color target, float duration);
    TweenRef fade(Graphic* g, float alpha, float duration);
    TweenRef fillAmount(Image* image, float target, float duration);
    // A plain float handed to `setter`; lives as long as `owner`.
    TweenRef value(Component* owner, float from, float to, float duration,
                   std::function<void(float)> setter);

    // Stops every tween of `target` (a transform or a component) without completing it.
    // Returns how many were stopped.
    int kill(const Object* target);
    int countFor(const Object* target) const;
    size_t count() const { return live_; }

    // Called by the engine once a frame, after the routines.
    void update(double dt);

private:
    friend class TweenRef;
    enum class Kind : uint8_t { Move, LocalMove, MoveX, MoveY, Scale, Color, Fade, Fill, Value };
    struct Data {
        Kind kind = Kind::Move;
        bool live = false;
        bool started = false;
        Ease ease = kDefaultEase;
        uint32_t generation = 1;
        ObjectId target;
        Object* targetPtr = nullptr;
        float duration = 0;
        double delay = 0, elapsed = 0;  // summed frame times: double, like game time
        float from[4] = {}, to[4] = {};
        std::function<void()> onComplete;
        std::function<void(float)> setter;
    };
    struct Entry {
        uint32_t slot, generation;
    };
    TweenRef add(Kind kind, Object* target, const float* to, int n, float duration);
    void readStart(Data& d);
    void apply(Data& d, float k);
    void release(uint32_t slot);
    Data* find(uint32_t slot, uint32_t generation);

    std::vector<Data> slots_;
    std::vector<uint32_t> free_;
    std::vector<Entry> active_;
    size_t live_ = 0;
};

}  // namespace pb
