// Input as the game reads it: the primary pointer, touches and keys of this frame.
//
// Events come from an InputSource (the window's SDL events, or a scripted driver for tests,
// bots and replays) and are applied at the input point of the frame, before Update. The
// primary pointer (mouse button 0) and finger 0 are one: a mouse drives finger 0 and the first
// finger drives the primary pointer. Screen positions are pixels from the bottom-left corner.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pb/math/Vector.h"

namespace pb {

enum class Key { C, A, S, G, F, Space, Escape, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;
    TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, KeyDown } type = Type::PointerMove;
    int fingerId = 0;
    Vec2 position;
    Key key = Key::C;
};

class Input {
public:
    // --- what the game reads -------------------------------------------------------
    bool getMouseButtonDown(int button) const { return button == 0 && primaryDown_; }
    bool getMouseButton(int button) const { return button == 0 && primaryHeld_; }
    bool getMouseButtonUp(int button) const { return button == 0 && primaryUp_; }
    Vec2 mousePosition() const { return mousePosition_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& getTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
    bool getKeyDown(Key key) const { return keysDown_[static_cast<int>(key)]; }

    // --- feeding it ------------------------------------------------------------------
    // Queued; applied at the next frame's input point, in order. Several events of one finger
    // in one frame all count (a press and a release in one frame give down and up).
    void push(const InputEvent& e) { queue_.push_back(e); }
    void pointerDown(Vec2 screen, int finger = 0) {
        push({InputEvent::Type::PointerDown, finger, screen, Key::C});
    }
    void pointerMove(Vec2 screen, int finger = 0) {
        push({InputEvent::Type::PointerMove, finger, screen, Key::C});
    }
    void pointerUp(Vec2 screen, int finger = 0) {
        push({InputEvent::Type::PointerUp, finger, screen, Key::C});
    }
    void keyDown(Key key) { push({InputEvent::Type::KeyDown, 0, {}, key}); }

    // Called by the engine at the input point.
    void beginFrame();

private:
    struct Finger {
        int id = 0;
        Vec2 position;
        TouchPhase phase = TouchPhase::Began;
        bool endedThisFrame = false;
        bool moved = false;
    };
    std::deque<InputEvent> queue_;
    std::vector<Finger> fingers_;
    std::vector<Touch> touches_;
    bool primaryDown_ = false, primaryHeld_ = false, primaryUp_ = false;
    Vec2 mousePosition_;
    bool keysDown_[static_cast<int>(Key::Count)] = {};
};

}  // namespace pb
