// A line through a list of points (the ropes between pins), drawn as a flat strip whose
// width goes from startWidth at the first point to endWidth at the last.
#pragma once

#include <memory>
#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"
#include "pb/render/Material.h"

namespace pb {

class LineRenderer : public Behaviour<LineRenderer> {
public:
    int positionCount() const { return static_cast<int>(positions_.size()); }
    // Keeps the first points; new ones are at the origin.
    void setPositionCount(int count);
    Vec3 position(int index) const;
    // An index outside the list is logged and ignored.
    void setPosition(int index, Vec3 p);
    const std::vector<Vec3>& positions() const { return positions_; }
    void setPositions(std::vector<Vec3> points) { positions_ = std::move(points); }
    // The points in world space, whichever space they are kept in.
    std::vector<Vec3> worldPositions() const;

    // Points in world space, or in the object's local space (the default) so that the line
    // moves with its object.
    bool useWorldSpace() const { return useWorldSpace_; }
    void setUseWorldSpace(bool on) { useWorldSpace_ = on; }

    float startWidth() const { return startWidth_; }
    float endWidth() const { return endWidth_; }
    void setWidth(float start, float end) {
        startWidth_ = start;
        endWidth_ = end;
    }
    void setWidth(float both) { setWidth(both, both); }

    // Swapped during play (a rope that changes look); shared, never copied here.
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    // Multiplies the material's colour.
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

private:
    std::vector<Vec3> positions_;
    bool useWorldSpace_ = false;
    float startWidth_ = 0.1f, endWidth_ = 0.1f;
    std::shared_ptr<Material> material_;
    Color color_ = Color::white();
};

}  // namespace pb
