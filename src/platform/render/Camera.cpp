#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace pb {

Camera* Camera::main() {
    Engine& e = engine();
    for (SceneId scene : {e.activeScene(), kPersistentScene}) {
        for (GameObject* root : e.roots(scene)) {
            if (!root->activeInHierarchy()) continue;
            std::vector<GameObject*> stack{root};
            while (!stack.empty()) {
                GameObject* go = stack.back();
                stack.pop_back();
                if (!go->activeInHierarchy()) continue;
                if (go->compareTag("MainCamera"))
                    if (auto* cam = go->getComponent<Camera>(); cam && cam->enabled()) return cam;
                for (size_t i = 0; i < go->transform()->childCount(); ++i)
                    stack.push_back(go->transform()->child(i)->gameObject());
            }
        }
    }
    return nullptr;
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    Engine& e = engine();
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    float nx = 2.0f * screen.x / w - 1.0f, ny = 2.0f * screen.y / h - 1.0f;
    float t = std::tan(fieldOfView_ * kDeg2Rad * 0.5f);
    Vec3 local{nx * t * (w / h), ny * t, 1.0f};
    return {transform()->position(), (transform()->rotation() * local).normalized()};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    Engine& e = engine();
    float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    Vec3 local = transform()->rotation().inverse() * (world - transform()->position());
    float t = std::tan(fieldOfView_ * kDeg2Rad * 0.5f);
    if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
    float nx = local.x / (local.z * t * (w / h)), ny = local.y / (local.z * t);
    return {(nx + 1) * 0.5f * w, (ny + 1) * 0.5f * h, local.z};
}

}  // namespace pb
