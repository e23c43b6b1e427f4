/*
 * Turns the queued input events into one frame's view of keys, pointer and touches. Fingers and
 * the held state carry over between frames, while the down and up flags are cleared at the start
 * of each. The queue is drained in order, and the public touch list is then rebuilt from the
 * fingers.
 */
#include "pb/input/Input.h"

#include <algorithm>

namespace pb {

void Input::beginFrame() {
    primaryDown_ = primaryUp_ = false;
    std::fill(std::begin(keysDown_), std::end(keysDown_), false);
    // Fingers that ended last frame are gone; the others are stationary until they move.
    std::erase_if(fingers_, [](const Finger& f) { return f.endedThisFrame; });
    for (auto& f : fingers_) {
        f.phase = TouchPhase::Stationary;
        f.moved = false;
    }
    // The whole queue lands in one frame: a press and release of finger 0 together leave
    // primaryDown_ and primaryUp_ both true and primaryHeld_ false.
    while (!queue_.empty()) {
        InputEvent e = queue_.front();
        queue_.pop_front();
        auto it = std::find_if(fingers_.begin(), fingers_.end(),
                               [&](const Finger& f) { return f.id == e.fingerId; });
        switch (e.type) {
            case InputEvent::Type::KeyDown:
                keysDown_[static_cast<int>(e.key)] = true;
                break;
            case InputEvent::Type::PointerDown:
                if (it == fingers_.end()) {
                    fingers_.push_back({e.fingerId, e.position, TouchPhase::Began, false, false});
                } else {
                    // An id still listed, even one that ended earlier in this frame, is restarted
                    // in place so that it never appears twice.
                    it->position = e.position;
                    it->phase = TouchPhase::Began;
                    it->endedThisFrame = false;
                }
                if (e.fingerId == 0) {
                    primaryDown_ = true;
                    primaryHeld_ = true;
                    mousePosition_ = e.position;
                }
                break;
            case InputEvent::Type::PointerMove:
                if (it != fingers_.end() && !it->endedThisFrame) {
                    it->position = e.position;
                    // A finger that lands and moves within one frame still reports Began, at its
                    // newest position.
                    if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
                }
                if (e.fingerId == 0) mousePosition_ = e.position;
                break;
            case InputEvent::Type::PointerUp:
                if (it != fingers_.end()) {
                    it->position = e.position;
                    it->phase = TouchPhase::Ended;
                    // The finger stays listed for this frame so that Ended is seen once; the next
                    // beginFrame drops it.
                    it->endedThisFrame = true;
                }
                if (e.fingerId == 0) {
                    primaryUp_ = true;
                    primaryHeld_ = false;
                    mousePosition_ = e.position;
                }
                break;
        }
    }
    touches_.clear();
    for (auto& f : fingers_) touches_.push_back({f.id, f.position, f.phase});
}

}  // namespace pb
