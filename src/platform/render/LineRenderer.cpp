#include "pb/render/LineRenderer.h"

#include <string>

#include "pb/core/GameObject.h"
#include "pb/core/Log.h"

namespace pb {

void LineRenderer::setPositionCount(int count) {
    if (count < 0) {
        log::warn("line on '" + gameObject()->name() + "': position count " +
                  std::to_string(count) + " ignored");
        return;
    }
    positions_.resize(static_cast<size_t>(count));
}

Vec3 LineRenderer::position(int index) const {
    if (index < 0 || index >= positionCount()) return {};
    return positions_[static_cast<size_t>(index)];
}

void LineRenderer::setPosition(int index, Vec3 p) {
    if (index < 0 || index >= positionCount()) {
        log::warn("line on '" + gameObject()->name() + "': position " + std::to_string(index) +
                  " is outside its " + std::to_string(positionCount()) + " points");
        return;
    }
    positions_[static_cast<size_t>(index)] = p;
}

std::vector<Vec3> LineRenderer::worldPositions() const {
    if (useWorldSpace_) return positions_;
    std::vector<Vec3> out;
    out.reserve(positions_.size());
    for (const Vec3& p : positions_) out.push_back(transform()->transformPoint(p));
    return out;
}

}  // namespace pb
