/*
 * Supplies the ball colours by level and builds the materials for balls, ropes and board pieces.
 * The ball materials take their tint from the same colour table that other code can read directly,
 * so a change there reaches both. The remaining materials carry their colours inline, and some
 * then get emission or additive blending set on them.
 */
#include "content/Palette.h"

#include <string>

namespace content::palette {

pb::Color ballColor(int level) {
    static const pb::Color colors[10] = {
        {0.96f, 0.33f, 0.35f}, {1.0f, 0.6f, 0.2f},  {1.0f, 0.86f, 0.22f}, {0.62f, 0.9f, 0.25f},
        {0.2f, 0.8f, 0.48f},   {0.2f, 0.8f, 0.92f}, {0.27f, 0.5f, 1.0f},  {0.58f, 0.38f, 0.96f},
        {0.93f, 0.32f, 0.8f},  {1.0f, 0.78f, 0.25f}};
    // Out-of-range levels are clamped so the index stays within the ten entries: level 0 gives the
    // first colour, level 12 the last.
    if (level < 1) level = 1;
    if (level > 10) level = 10;
    return colors[level - 1];
}

// The list is in level order from zero, so level 1 is at index 0 and level 10 at index 9.
std::vector<std::shared_ptr<pb::Material>> ballMaterials() {
    std::vector<std::shared_ptr<pb::Material>> out;
    for (int level = 1; level <= 10; ++level) {
        // Higher levels look richer: a stronger shine, and the top ones glow a little.
        auto m =
            pb::Material::make("ball" + std::to_string(level), ballColor(level),
                               level >= 8 ? "ball_gem" : (level >= 4 ? "ball_stripe" : "ball"));
        // Levels 8 to 10 get the glow, the same cut as for "ball_gem"; level 7 is still striped
        // and has none.
        m->emission = level >= 8 ? 0.35f : 0.0f;
        out.push_back(m);
    }
    return out;
}

std::shared_ptr<pb::Material> rainbowBall() {
    auto m = pb::Material::make("rainbow", pb::Color::white(), "rainbow");
    m->emission = 0.3f;
    return m;
}
std::shared_ptr<pb::Material> ropeNormal() {
    return pb::Material::make("rope", {0.98f, 0.95f, 0.88f}, "rope");
}
// Shares its last argument with the normal rope; only the name and the red tint differ.
std::shared_ptr<pb::Material> ropeWrong() {
    return pb::Material::make("rope_wrong", {1.0f, 0.25f, 0.25f}, "rope");
}
std::shared_ptr<pb::Material> ropeCloner() {
    auto m = pb::Material::make("rope_cloner", {0.45f, 1.0f, 0.95f}, "rope_cloner");
    m->emission = 0.4f;
    return m;
}
std::shared_ptr<pb::Material> handle() {
    return pb::Material::make("handle", {1.0f, 1.0f, 1.0f}, "handle");
}
std::shared_ptr<pb::Material> pin() {
    return pb::Material::make("pin", {0.85f, 0.88f, 1.0f}, "pin");
}
std::shared_ptr<pb::Material> obstacle() {
    return pb::Material::make("obstacle", {0.35f, 0.3f, 0.45f}, "obstacle");
}
std::shared_ptr<pb::Material> portal() {
    auto m = pb::Material::make("portal", {0.6f, 0.35f, 1.0f}, "portal");
    m->emission = 0.5f;
    return m;
}
std::shared_ptr<pb::Material> basket() {
    return pb::Material::make("basket", {1.0f, 0.72f, 0.3f}, "basket");
}
std::shared_ptr<pb::Material> glow() {
    auto m = pb::Material::make("glow", {1.0f, 0.95f, 0.6f, 0.7f}, "glow");
    // Additive blending adds the colour to what is behind it, so the glow brightens the picture
    // rather than covering it.
    m->additive = true;
    return m;
}
std::shared_ptr<pb::Material> ring() {
    auto m = pb::Material::make("loop_ring", {0.4f, 0.9f, 1.0f}, "ring");
    m->emission = 0.4f;
    return m;
}

}  // namespace content::palette
