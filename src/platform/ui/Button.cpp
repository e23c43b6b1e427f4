/*
 * Keeps a button's pressed state and lets clicks through only while it is interactable, active and
 * enabled.
 */
#include "pb/ui/Button.h"

namespace pb {

void Button::setInteractable(bool on) {
    interactable_ = on;
    if (!on) pressed_ = false;
}

void Button::Click() {
    if (!interactable_ || !isActiveAndEnabled()) return;
    onClick.invoke();
}

bool Button::isPressed() const {
    return pressed_ && interactable_ && isActiveAndEnabled();
}

}  // namespace pb
