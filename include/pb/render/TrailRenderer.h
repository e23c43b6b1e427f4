// A fading streak behind a moving object (a falling ball's tail).
//
// While active it records its object's world position every LateUpdate, and drops the points
// older than time() seconds of game time. A teleported object (a ball reused from a pool)
// must Clear() its trail, or the streak would join the old place to the new one.
#pragma once

#include <memory>
#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"
#include "pb/render/Material.h"

namespace pb {

struct TrailPoint {
    Vec3 position;    // world
    double time = 0;  // game time at which it was recorded
};

class TrailRenderer : public Behaviour<TrailRenderer> {
public:
    TrailRenderer() = default;
    // A copy has the settings, not the recorded points.
    TrailRenderer(const TrailRenderer& o)
        : Behaviour(o),
          time_(o.time_),
          width_(o.width_),
          minVertexDistance_(o.minVertexDistance_),
          emitting_(o.emitting_),
          material_(o.material_),
          color_(o.color_) {}

    // Seconds a point lives.
    float time() const { return time_; }
    void setTime(float seconds) { time_ = seconds; }
    // Width at the newest point; the renderer narrows it to nothing at the oldest.
    float width() const { return width_; }
    void setWidth(float w) { width_ = w; }
    // A new point is recorded only when the object moved further than this from the last one.
    float minVertexDistance() const { return minVertexDistance_; }
    void setMinVertexDistance(float d) { minVertexDistance_ = d; }
    // While false, no points are added (the old ones still age away).
    bool emitting() const { return emitting_; }
    void setEmitting(bool on) { emitting_ = on; }

    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }

    // Oldest first.
    const std::vector<TrailPoint>& points() const { return points_; }
    void Clear() { points_.clear(); }

    void LateUpdate() override;

private:
    float time_ = 0.5f;
    float width_ = 0.2f;
    float minVertexDistance_ = 0;
    bool emitting_ = true;
    std::shared_ptr<Material> material_;
    Color color_ = Color::white();
    std::vector<TrailPoint> points_;
};

}  // namespace pb
