// Stretches its element over the whole screen, the bars beside or above the reference screen
// included, and keeps it so when the screen changes shape: for veils and backdrops that must
// leave nothing uncovered. The element's parent must span the reference screen (a root canvas,
// or an element that fills one).
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

class ScreenFill : public Behaviour<ScreenFill> {
public:
    void Awake() override { fit(); }
    void Update() override { fit(); }

private:
    void fit();
    Vec2 fittedTo_{-1, -1};  // the screen size the element was last stretched for
};

}  // namespace pb
