// Anything drawn with a colour: user-interface images and texts, world texts. The tween
// library fades and colours these.
#pragma once

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {

class Graphic : public Component {
public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    // Pointer target: the user interface's pointer test sees it (decorative overlays are not).
    bool raycastTarget() const { return raycastTarget_; }
    void setRaycastTarget(bool on) { raycastTarget_ = on; }

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace pb
