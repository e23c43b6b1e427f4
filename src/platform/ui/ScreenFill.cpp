/*
 * Stretches the object's RectTransform over the whole screen, including the part outside the
 * canvas's reference rectangle, and does so again only when the screen size differs from the last
 * one fitted.
 */
#include "pb/ui/ScreenFill.h"

#include "pb/core/Engine.h"
#include "pb/core/GameObject.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"

namespace pb {

void ScreenFill::fit() {
    const Vec2 screen{static_cast<float>(engine().screenWidth()),
                      static_cast<float>(engine().screenHeight())};
    if (screen.x == fittedTo_.x && screen.y == fittedTo_.y) return;
    RectTransform* rt = gameObject()->getComponent<RectTransform>();
    if (!rt) return;
    // Recorded only once a RectTransform is found, so a call without one leaves the next call free
    // to try again.
    fittedTo_ = screen;
    // The screen's corners in reference pixels; the bars lie outside the reference rectangle.
    const Vec2 low = screenToCanvas({0, 0}, screen);
    const Vec2 high = screenToCanvas(screen, screen);
    rt->stretchToParent();
    // Must follow stretchToParent(), which zeroes the delta. A visible width of 1200 over a
    // reference width of 1000 gives a delta of 200.
    rt->setSizeDelta(
        {(high.x - low.x) - Canvas::kReferenceWidth, (high.y - low.y) - Canvas::kReferenceHeight});
}

}  // namespace pb
