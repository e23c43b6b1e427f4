// The root of a user interface.
//
// Every user interface is laid out for a reference screen of 1080 x 1920 pixels. A canvas at
// the root of the scene places itself at the middle of that screen, (540, 960), with scale 1,
// so the world space of its tree is reference pixels from the bottom-left corner (y up).
// Other screens show the reference screen scaled uniformly to fit, centred, with bars on the
// sides or at the top and bottom (screenToCanvas).
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"
#include "pb/ui/Rect.h"

namespace pb {

class Canvas : public Behaviour<Canvas> {
public:
    static constexpr float kReferenceWidth = 1080;
    static constexpr float kReferenceHeight = 1920;
    static constexpr Vec2 referenceSize() { return {kReferenceWidth, kReferenceHeight}; }
    // The reference screen in reference pixels: (0, 0, 1080, 1920).
    static constexpr Rect referenceRect() { return {0, 0, kReferenceWidth, kReferenceHeight}; }

    // Canvases with a higher order are drawn, and hit, on top of lower ones; equal orders
    // follow the hierarchy (later on top). Only canvases at the top of a user interface
    // sort: a canvas nested inside another is part of that one's drawing.
    int sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int order) { sortingOrder_ = order; }

    // No canvas above this one.
    bool isRootCanvas() const;

    void Awake() override;

private:
    int sortingOrder_ = 0;
};

// Screen pixels (engine screen, bottom-left origin) to reference pixels, and back. On a screen
// of another shape the reference screen is scaled uniformly to fit and centred; points on the
// bars map outside the reference rectangle.
Vec2 screenToCanvas(Vec2 screen);
Vec2 canvasToScreen(Vec2 canvas);
// Screen pixels per reference pixel.
float canvasScale();
// The same for an explicit screen size.
Vec2 screenToCanvas(Vec2 screen, Vec2 screenSize);
Vec2 canvasToScreen(Vec2 canvas, Vec2 screenSize);
float canvasScale(Vec2 screenSize);

}  // namespace pb
