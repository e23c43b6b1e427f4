// Pointer events for the user interface: which element is under a finger, presses and clicks
// of buttons. Runs at the input point of the frame, before Update.
//
// Pointer targets are Graphics with raycastTarget on, enabled, on active objects with a
// RectTransform, inside an enabled canvas; the point is tested against the RectTransform's
// world rectangle, and must also lie inside the rectangles of the enabled Masks above the
// graphic. Screen points are turned into reference pixels with screenToCanvas.
//
// What lies on top: within a canvas, later siblings and children over earlier ones (the order
// in which the tree is drawn); between canvases at the top of user interfaces, the higher
// sortingOrder, then the active scene's before the persistent ones, then hierarchy order.
//
// Buttons: a primary-pointer press finds the topmost target and the nearest enabled Button on
// its object or above it. While the pointer is held over that button it reads as pressed; a
// release over the same button clicks it (Button::Click, which requires it to be
// interactable). Events of one frame are taken from the input's state after that frame:
// a press and a release in the same frame both happen at the pointer's last position.
#pragma once

#include "pb/core/Object.h"
#include "pb/math/Vector.h"

namespace pb {

class Input;
class GameObject;
class Graphic;
class Button;

class EventSystem {
public:
    // Dispatches this frame's pointer events to buttons.
    void process(const Input& input);
    // True when the finger is down (pressed, held or released this frame) over a pointer
    // target. -1 is the primary pointer, which is finger 0.
    bool isPointerOverGameObject(int fingerId = -1) const;
    // The object of the topmost pointer target at a screen position, or null.
    GameObject* pick(Vec2 screen) const;
    // The topmost pointer target at a screen position, or null.
    Graphic* pickGraphic(Vec2 screen) const;
    // The same for a point in reference pixels.
    Graphic* raycast(Vec2 canvasPoint) const;
    // The button the primary pointer went down on and is still held (null when none). Read it
    // within the frame; keep a Ref to hold on to it.
    Button* pressedButton() const;

private:
    Button* buttonAt(Vec2 screen) const;
    void press(Vec2 screen);
    void release(Vec2 screen);

    Ref<Button> pressed_;
};

}  // namespace pb
