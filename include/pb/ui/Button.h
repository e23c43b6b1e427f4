// A button: clicked by a press and a release on it (EventSystem), or by Click().
//
// The button needs a pointer target to be pressed: a Graphic with raycastTarget on its own
// object or on one of its children.
#pragma once

#include "pb/core/Component.h"
#include "pb/ui/ClickEvent.h"

namespace pb {

class Button : public Behaviour<Button> {
public:
    Button() = default;
    // A copy is not pressed.
    Button(const Button& o) : Behaviour(o), onClick(o.onClick), interactable_(o.interactable_) {}

    ClickEvent onClick;

    // A button that is not interactable ignores presses and clicks (its graphic still catches
    // the pointer).
    bool interactable() const { return interactable_; }
    void setInteractable(bool on);

    // Runs the click actions when the button is interactable and active and enabled.
    void Click();

    // A pointer that went down on the button is held over it (for the pressed look).
    bool isPressed() const;

    void OnDisable() override { pressed_ = false; }

private:
    friend class EventSystem;
    bool interactable_ = true;
    bool pressed_ = false;  // kept by the event system
};

}  // namespace pb
