#include "pb/render/Camera.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"

namespace pb {

Camera* Camera::main() {
    Engine& e = engine();
    // Asked every frame: the walk's stack is kept, so it allocates nothing once grown.
    thread_local std::vector<GameObject*> stack;
    for (SceneId scene : {e.activeScene(), kPersistentScene}) {
        for (GameObject* root : e.rootList(scene)) {
            if (!root->activeInHierarchy()) continue;
            stack.assign(1, root);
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

void Camera::fit(Rect world, float planeZ, Rect screen) {
    assert(std::fabs(transform()->rotation().w) > 0.9999f && "fit needs a camera along +z");
    Engine& e = engine();
    const float h = static_cast<float>(e.screenHeight());
    const float w = static_cast<float>(e.screenWidth());
    Vec3 position = transform()->position();
    const float distance = planeZ - position.z;
    if (!(world.width > 0 && world.height > 0 && screen.width > 0 && screen.height > 0 &&
          distance > 0 && w > 0 && h > 0)) {
        log::warn("camera: nothing to fit, the view is kept");
        return;
    }
    // Screen pixels per world unit on the plane; the same across and up the view.
    const float k = std::min(screen.width / world.width, screen.height / world.height);
    fieldOfView_ = 2.0f * std::atan(h / (2.0f * k * distance)) * kRad2Deg;
    const Vec2 centre = world.center(), onScreen = screen.center();
    position.x = centre.x - (onScreen.x - w * 0.5f) / k;
    position.y = centre.y - (onScreen.y - h * 0.5f) / k;
    transform()->setPosition(position);
}

}  // namespace pb
