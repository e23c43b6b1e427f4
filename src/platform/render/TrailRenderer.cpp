#include "pb/render/TrailRenderer.h"

#include <algorithm>

#include "pb/core/Engine.h"

namespace pb {

void TrailRenderer::LateUpdate() {
    const double now = engine().time().time();
    auto firstAlive = std::find_if(points_.begin(), points_.end(), [&](const TrailPoint& p) {
        return now - p.time <= static_cast<double>(time_);
    });
    points_.erase(points_.begin(), firstAlive);
    if (!emitting_) return;
    Vec3 p = transform()->position();
    if (points_.empty() || distance(points_.back().position, p) > minVertexDistance_)
        points_.push_back({p, now});
}

}  // namespace pb
