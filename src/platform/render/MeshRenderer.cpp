#include "pb/render/MeshRenderer.h"

namespace pb {

void MeshRenderer::setSharedMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    ownsMaterial_ = false;
}

const std::shared_ptr<Material>& MeshRenderer::material() {
    if (!ownsMaterial_) {
        material_ = material_ ? material_->copy() : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return material_;
}

}  // namespace pb
