// Pointer events for the user interface: which element is under a finger, presses and clicks
// of buttons. Runs at the input point of the frame, before Update.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace pb {

class Input;
class GameObject;

class EventSystem {
public:
    // Dispatches this frame's pointer events to buttons.
    void process(const Input& input);
    // True when the finger (-1 or 0: the primary pointer) is over a user-interface element
    // that is a pointer target.
    bool isPointerOverGameObject(int fingerId = -1) const;
    // The topmost pointer target at a screen position, or null.
    GameObject* pick(Vec2 screen) const;

private:
    Ref<GameObject> pressed_;
    bool overUi_[16] = {};
};

}  // namespace pb
