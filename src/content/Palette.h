// The game's colours and materials, one bright casual style.
#pragma once

#include <memory>
#include <vector>

#include "pb/math/Vector.h"
#include "pb/render/Material.h"

namespace content::palette {

pb::Color ballColor(int level);  // 1 to 10
std::vector<std::shared_ptr<pb::Material>> ballMaterials();
std::shared_ptr<pb::Material> rainbowBall();
std::shared_ptr<pb::Material> ropeNormal();
std::shared_ptr<pb::Material> ropeWrong();
std::shared_ptr<pb::Material> ropeCloner();
std::shared_ptr<pb::Material> handle();
std::shared_ptr<pb::Material> pin();
std::shared_ptr<pb::Material> obstacle();
std::shared_ptr<pb::Material> portal();
std::shared_ptr<pb::Material> basket();
std::shared_ptr<pb::Material> glow();
std::shared_ptr<pb::Material> ring();

inline constexpr pb::Color kPanel{0.13f, 0.15f, 0.32f, 0.92f};
inline constexpr pb::Color kButton{0.27f, 0.55f, 1.0f, 1};
inline constexpr pb::Color kButtonDark{0.18f, 0.3f, 0.6f, 1};
inline constexpr pb::Color kGold{1.0f, 0.82f, 0.2f, 1};
inline constexpr pb::Color kPriceBg{0.1f, 0.12f, 0.25f, 0.85f};
inline constexpr pb::Color kAffordable{0.3f, 0.78f, 0.35f, 1};
// The rim round texts that stand on bright or changing backgrounds.
inline constexpr pb::Color kTextRim{0.08f, 0.06f, 0.2f, 0.9f};
// The opaque backdrop of the win and lose panels.
inline constexpr pb::Color kMenuBackdrop{0.14f, 0.1f, 0.34f, 1};

}  // namespace content::palette
