#include "effects/RainbowTextureMovement.h"

#include "pb/core/Engine.h"
#include "pb/render/MeshRenderer.h"

namespace {
// Texture widths per second.
constexpr float kScrollSpeed = 0.2f;
}  // namespace

void RainbowTextureMovement::Start() {
    // The object's own copy, so other rainbow objects keep their own offsets.
    if (auto* renderer = gameObject()->getComponent<pb::MeshRenderer>())
        myMaterial = renderer->material();
}

void RainbowTextureMovement::Update() {
    if (!myMaterial) return;
    const float t = static_cast<float>(pb::engine().time().time());
    myMaterial->mainTextureOffset = pb::Vec2{kScrollSpeed * t, 0};
}
