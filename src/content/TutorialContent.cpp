#include <memory>

#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "flow/ReferansHolder.h"
#include "flow/TextKeys.h"
#include "pb/core/Engine.h"
#include "pb/render/Animator.h"
#include "pb/render/Material.h"
#include "pb/render/MeshRenderer.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"
#include "tutorial/CutoutMaskUI.h"
#include "tutorial/CutoutMovement.h"
#include "tutorial/TutorialHand.h"
#include "tutorial/TutorialManager.h"

namespace content {

namespace {

using pb::Vec2;
using pb::Vec3;

constexpr pb::Color kDarkening{0.02f, 0.02f, 0.1f, 0.62f};
constexpr pb::Color kTextBack{0.08f, 0.08f, 0.22f, 0.8f};

pb::MeshRenderer* look(pb::GameObject* go, pb::MeshShape shape, const char* texture,
                       pb::Color color) {
    auto* mesh = go->addComponent<pb::MeshRenderer>();
    mesh->setShape(shape);
    mesh->setSharedMaterial(pb::Material::make(texture, color, texture));
    return mesh;
}

pb::Animator* stages(pb::GameObject* go, int first, int last) {
    auto* anim = go->addComponent<pb::Animator>();
    for (int s = first; s <= last; ++s)
        anim->addState("Stage" + std::to_string(s), TutorialHand::kLoopSeconds, true);
    return anim;
}

}  // namespace

void buildTutorial(const PlaySceneContext& scene) {
    pb::Engine& e = pb::engine();

    // The world part: the hand of the rope stages and the sign on the target pin. Both hang
    // under the manager, so hiding the manager hides them.
    auto* root = e.createObject("TutorialManager");
    auto* tutorial = root->addComponent<TutorialManager>();
    auto* hand = e.createObject("Hand", root->transform());
    hand->transform()->setLocalScale({1.5f, 1.5f, 1});
    look(hand, pb::MeshShape::Quad, "hand", pb::Color::white());
    auto* worldHand = hand->addComponent<TutorialHand>();
    worldHand->anim = stages(hand, 1, 3);
    worldHand->tutorial = tutorial;
    worldHand->firstStage = 1;
    tutorial->handAnim = worldHand->anim;

    auto* sign = e.createObject("TargetSign", root->transform());
    sign->transform()->setLocalScale(Vec3::one() * 1.3f);
    look(sign, pb::MeshShape::Disc, "target", {1.0f, 0.85f, 0.25f, 1});
    tutorial->targetSign = sign->transform();

    // The screen part: the darkening with its hole, the instruction and the hand of the
    // button stages, above the play screen.
    auto* canvas = ui::canvas("TutorialCanvas", kTutorialOrder);
    auto* panel = ui::fill("TutorialPanel", canvas->transform());

    // The rope stages show the board down to the waiting rope and dim the money bar and the
    // shop.
    auto* hole = ui::rect("Cutout", panel->transform(), {0.5f, 0.5f}, {0, 20}, {1080, 1480});
    hole->addComponent<pb::Mask>()->setShowMaskGraphic(false);
    ui::image(hole, "", pb::Color::white(), false);
    auto* cutout = hole->addComponent<CutoutMovement>();
    // Over the three shop buttons.
    cutout->UIMaskSize = {1040, 260};
    cutout->UIMaskPos = {0, -810, 0};
    auto* darkening = ui::fill("Darkening", hole->transform());
    auto* shade = darkening->addComponent<CutoutMaskUI>();
    shade->setSprite("dim");
    shade->setColor(kDarkening);
    // The darkening only shows the way: touches pass to the board and the buttons.
    shade->setRaycastTarget(false);

    // Above the board, between the reset-ropes button and the boost countdown.
    auto* textBox = ui::rect("TextBox", panel->transform(), {0.5f, 1}, {0, -260}, {700, 110});
    ui::image(textBox, "pill", kTextBack, false);
    auto* textObject =
        ui::rect("TutorialText", textBox->transform(), {0.5f, 0.5f}, {0, 0}, {670, 110});
    ui::keyedText(textObject, textkeys::kTutorialRope, 46, pb::Color::white());

    auto* uiHand = ui::rect("HandUI", panel->transform(), {0.5f, 0}, {0, 200}, {150, 150});
    ui::image(uiHand, "hand", pb::Color::white(), false);
    auto* screenHand = uiHand->addComponent<TutorialHand>();
    screenHand->anim = stages(uiHand, 4, 6);
    screenHand->firstStage = 4;
    for (const char* name : {"NewBallButton", "MergeBallButton", "NewRopeButton"}) {
        pb::Transform* button = scene.canvas->find(name);
        screenHand->buttons.push_back(
            button ? button->gameObject()->getComponent<pb::RectTransform>() : nullptr);
    }
    uiHand->setActive(false);

    ReferansHolder* registry = scene.registry;
    registry->handUIAnimator = screenHand->anim;
    registry->tutorialPanel = panel;
    registry->tutorialText = textObject;
    registry->cutoutMaskMovement = cutout;
}

}  // namespace content
