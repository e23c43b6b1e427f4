// A soft additive halo around its object (a lit pin, a golden ball). A Graphic, so tweens
// colour and fade it; it is never a pointer target.
#pragma once

#include "pb/ui/Graphic.h"

namespace pb {

class Glow : public Behaviour<Glow, Graphic> {
public:
    Glow() { setRaycastTarget(false); }

    // Radius of the halo in world units, where it has faded out.
    float radius() const { return radius_; }
    void setRadius(float r) { radius_ = r; }
    // 0 to 1: brightness at the centre, multiplied with the colour.
    float intensity() const { return intensity_; }
    void setIntensity(float i) { intensity_ = i < 0 ? 0 : (i > 1 ? 1 : i); }

private:
    float radius_ = 1;
    float intensity_ = 1;
};

}  // namespace pb
