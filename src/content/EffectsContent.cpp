#include <vector>

#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "effects/GradiantColorChanger.h"
#include "effects/ResetButton.h"
#include "effects/playButton.h"
#include "flow/TextKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/ui/Button.h"
#include "pb/ui/TextAnimator.h"

namespace content {

namespace {

using pb::Color;

// One gradient per level layout (the layouts name them by index), top colour first: bright
// casual skies that keep white texts and the coloured balls readable.
std::vector<pb::Gradient> backgroundGradients() {
    const Color pairs[][2] = {
        {{0.42f, 0.36f, 0.95f, 1}, {0.98f, 0.55f, 0.75f, 1}},  // violet to pink
        {{0.16f, 0.62f, 0.98f, 1}, {0.45f, 0.92f, 0.85f, 1}},  // sky to mint
        {{1.00f, 0.49f, 0.37f, 1}, {1.00f, 0.82f, 0.42f, 1}},  // coral to sunshine
        {{0.20f, 0.78f, 0.55f, 1}, {0.80f, 0.95f, 0.45f, 1}},  // green to lime
        {{0.62f, 0.33f, 0.93f, 1}, {0.35f, 0.70f, 1.00f, 1}},  // purple to azure
        {{0.98f, 0.38f, 0.62f, 1}, {1.00f, 0.70f, 0.48f, 1}},  // raspberry to peach
        {{0.10f, 0.74f, 0.85f, 1}, {0.58f, 0.55f, 0.98f, 1}},  // teal to lavender
        {{1.00f, 0.62f, 0.20f, 1}, {0.98f, 0.40f, 0.50f, 1}},  // orange to rose
        {{0.30f, 0.45f, 0.98f, 1}, {0.55f, 0.90f, 0.98f, 1}},  // cobalt to ice
        {{0.85f, 0.35f, 0.85f, 1}, {1.00f, 0.78f, 0.55f, 1}},  // magenta to apricot
    };
    std::vector<pb::Gradient> gradients;
    for (const auto& pair : pairs) {
        pb::Gradient g;
        g.top = pair[0];
        g.bottom = pair[1];
        gradients.push_back(g);
    }
    return gradients;
}

void buildBackground() {
    pb::GameObject* cameraObject = pb::engine().find("Main Camera");
    pb::Camera* camera = cameraObject ? cameraObject->getComponent<pb::Camera>() : nullptr;
    if (!camera) {
        pb::log::warn("effects: no main camera; the level backgrounds are not set");
        return;
    }
    auto* changer = cameraObject->addComponent<GradiantColorChanger>();
    changer->_gradient = camera;
    changer->colors = backgroundGradients();
}

// The first touch of a play-scene load only starts the level: the overlay is a pointer target
// over the whole screen, so that touch reaches neither the shop nor the board beneath.
void buildTapToPlay() {
    auto* root = ui::canvas("TapToPlay", kTapToPlayOrder);
    root->addComponent<playButton>();
    auto* shade = ui::screenFill("Overlay", root->transform());
    ui::image(shade, "tap_overlay", {0.08f, 0.06f, 0.2f, 0.55f});

    auto* hand = ui::rect("Hand", root->transform(), {0.5f, 0.5f}, {40, -260}, {200, 200});
    ui::image(hand, "hand", Color::white(), false);
    auto* label = ui::rect("Text", root->transform(), {0.5f, 0.5f}, {0, -60}, {900, 140});
    ui::keyedText(label, textkeys::kTapToPlay, 88, Color::white());
    label->addComponent<pb::TextAnimator>();
}

// Under the money at the top left, mirroring the boost countdown at the top right: clear of
// the stage bar, the shop along the bottom and the board's pins.
void buildResetButton(pb::Transform* canvas) {
    auto* go = ui::rect("ResetRopesButton", canvas, {0, 1}, {110, -260}, {140, 140});
    ui::image(go, "button", palette::kButton);
    auto* reset = go->addComponent<ResetButton>();
    go->addComponent<pb::Button>()->onClick.addListener(reset, &ResetButton::ResetRopes);
    auto* icon = ui::rect("Icon", go->transform(), {0.5f, 0.5f}, {0, 0}, {96, 96});
    ui::image(icon, "icon_reset", Color::white(), false);
    auto* video = ui::rect("Video", go->transform(), {1, 0}, {-22, 22}, {52, 52});
    ui::image(video, "icon_video", Color::white(), false);
}

}  // namespace

void buildEffects(const PlaySceneContext& scene) {
    buildBackground();
    buildResetButton(scene.canvas);
    buildTapToPlay();
}

}  // namespace content
