// Layout of a user-interface element inside its parent's rectangle, next to the element's
// Transform (which stays the one source of its placement).
//
// Anchors are fractions of the parent rectangle (0,0 its lower-left corner, 1,1 its upper
// right); equal anchors pin the element to a point, different ones stretch it with the
// parent. The pivot is the point of the element's own rectangle that sits at its Transform's
// local position. Sizes and positions are in the parent's local units (reference pixels under
// an unscaled canvas).
//
// The anchored position is the pivot's offset from the anchor reference point and is derived
// from Transform::localPosition, never stored: moving the Transform (a tween, setPosition)
// moves the anchored position with it. The anchor reference point is the point between the
// anchors weighted by the pivot, lerp(anchorMin, anchorMax, pivot), in the parent rectangle:
//
//   anchoredPosition = localPosition.xy - (lerp(anchorMin, anchorMax, pivot) - parentPivot)
//                                         * parentSize                     (per component)
//   rect size        = sizeDelta + (anchorMax - anchorMin) * parentSize
//
// For point anchors this is localPosition.xy - (anchor - parentPivot) * parentSize. The
// parent is the parent object's RectTransform, or a root Canvas (the reference screen, pivot
// centred); without either the parent rectangle is an empty point. A RectTransform on a root
// Canvas's object always spans the reference screen around its centre.
//
// Changing anchors or the pivot keeps this element's anchored position (it moves instead);
// changing anchors, pivot or size keeps the anchored positions of the elements inside it, so
// they follow their anchors.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"
#include "pb/ui/Rect.h"

namespace pb {

class RectTransform : public Behaviour<RectTransform> {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMin(Vec2 a) { setAnchors(a, anchorMax_); }
    void setAnchorMax(Vec2 a) { setAnchors(anchorMin_, a); }
    void setAnchors(Vec2 min, Vec2 max);
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s);

    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);

    // The element's rectangle in its own local space, relative to its pivot.
    Rect rect() const;
    // The rectangle in world space (reference pixels under a root canvas), from the world
    // position and lossy scale; rotations are not taken into account. For hit tests and
    // drawing.
    Rect worldRect() const;

    // Fills the parent rectangle: anchors at its corners, no size difference, centred.
    void stretchToParent();

private:
    struct Frame {
        Vec2 size;
        Vec2 pivot{0.5f, 0.5f};
    };
    // The parent rectangle's size and pivot. Reads the hierarchy of this frame.
    Frame parentFrame() const;
    bool spansCanvas() const;
    Vec2 effectivePivot() const;
    Vec2 anchorReference() const;
    // Applies a change of this element's layout, keeping the anchored positions of the
    // elements inside it.
    template <typename F>
    void relayout(F&& change);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

}  // namespace pb
