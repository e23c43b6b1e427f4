// The offers of the play scene: the reward pop-up on its own screen, the side panel with its
// slots down the left edge of the board, the side offer button and the balloon templates.
#include <string>

#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "flow/TextKeys.h"
#include "offers/BallonOffer.h"
#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "offers/SidePopUpButtonBehaviour.h"
#include "offers/SidePopUpLocationBehaviour.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/render/Material.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/TextMesh.h"
#include "pb/ui/Button.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextAnimator.h"
#include "pb/ui/TextTable.h"

namespace content {

namespace {

using pb::Color;
using pb::Vec2;
using pb::Vec3;

constexpr Color kRibbon{1.0f, 0.36f, 0.5f, 1};
constexpr Color kRays{1.0f, 0.9f, 0.45f, 0.6f};
constexpr Color kBalloon{1.0f, 0.3f, 0.42f, 1};

// Seven slots down the left edge: below the money panel and the reset-ropes button, above the
// shop.
constexpr int kSideSlots = 7;
constexpr float kSideX = 100;
constexpr float kSideTop = -470;
constexpr float kSideStep = 150;

// The balloon starts under the shop buttons, in front of the board, and rises into view.
constexpr Vec3 kBalloonStart{0, -8.5f, -1};

// The balloon stands on a layer of its own that meets nothing: only taps find it.
int balloonLayer() {
    pb::Physics& physics = pb::engine().physics();
    const int layer = physics.layer("Balloon");
    for (int other = 0; other < 32; ++other) physics.ignoreLayerCollision(layer, other);
    return layer;
}

pb::Button* button(pb::GameObject* go, const char* sprite, Color color) {
    ui::image(go, sprite, color);
    return go->addComponent<pb::Button>();
}

SidePopUpButtonBehaviour* buildSideButtonTemplate() {
    auto* root = pb::engine().createTemplate("SideOffer");
    auto* rt = root->addComponent<pb::RectTransform>();
    rt->setSizeDelta({170, 170});
    auto* side = root->addComponent<SidePopUpButtonBehaviour>();
    button(root, "button", pb::Color::white())
        ->onClick.addListener(side, &SidePopUpButtonBehaviour::SideButtonPressed);
    auto* picture = ui::rect("Picture", root->transform(), {0.5f, 0.5f}, {0, 18}, {112, 112});
    side->popUpImage = ui::image(picture, "offer_money", pb::Color::white(), false);
    auto* detail = ui::rect("Detail", root->transform(), {0.5f, 0}, {0, 24}, {166, 44});
    pb::Text* detailText = ui::text(detail, "", 34, pb::Color::white());
    detailText->setBold(true);
    // The line keeps its colour (green money on the green button too) and reads by its rim.
    detailText->setOutline(palette::kTextRim, 3);
    side->detailText = detailText;
    auto* badge = ui::rect("Video", root->transform(), {1, 1}, {-16, -16}, {50, 50});
    ui::image(badge, "icon_video", pb::Color::white(), false);
    return side;
}

SidePopUpButtonBehaviour* sideButtonTemplate() {
    static pb::Ref<SidePopUpButtonBehaviour> built;
    if (!built.get()) built = buildSideButtonTemplate();
    return built.get();
}

BallonOffer* buildBalloonTemplate() {
    auto* root = pb::engine().createTemplate("Ballon");
    root->transform()->setPosition(kBalloonStart);
    root->setLayer(balloonLayer());
    auto* collider = root->addComponent<pb::SphereCollider>();
    collider->setRadius(1.0f);
    collider->setTrigger(true);
    auto* ballon = root->addComponent<BallonOffer>();
    auto* look = pb::engine().createObject("Look", root->transform());
    look->transform()->setLocalScale({1.7f, 2.1f, 1});
    auto* mesh = look->addComponent<pb::MeshRenderer>();
    mesh->setShape(pb::MeshShape::Quad);
    mesh->setSharedMaterial(pb::Material::make("Balloon", kBalloon, "balloon"));
    mesh->setSortingOrder(5);
    auto* label = pb::engine().createObject("Label", root->transform());
    label->transform()->setLocalPosition({0, 0.15f, -0.05f});
    auto* text = label->addComponent<pb::TextMesh>();
    // The same in every language, so read once.
    text->setText(pb::engine().texts().get(textkeys::kDoubleIncomeBadge));
    text->setFontSize(0.6f);
    text->setBold(true);
    text->setColor(palette::kGold);
    return ballon;
}

BallonOffer* balloonTemplate() {
    static pb::Ref<BallonOffer> built;
    if (!built.get()) built = buildBalloonTemplate();
    return built.get();
}

// The reward pop-up: a dimmed screen with a card, its ribbon headline, the picture on rays,
// the detail lines and the two buttons.
void buildPopUp(PopUpManager* popUp) {
    auto* canvas = ui::canvas("PopUpCanvas", kPopUpOrder);
    auto* panel = ui::screenFill("PopUpPanel", canvas->transform());
    ui::image(panel, "dim", {0.05f, 0.05f, 0.15f, 0.7f});
    auto* card = ui::rect("Card", panel->transform(), {0.5f, 0.5f}, {0, 20}, {880, 1240});
    ui::image(card, "panel", palette::kPanel);

    auto* ribbon = ui::rect("Ribbon", card->transform(), {0.5f, 1}, {0, -20}, {960, 200});
    ui::image(ribbon, "ribbon", kRibbon, false);
    auto* headline = ui::rect("Headline", ribbon->transform(), {0.5f, 0.5f}, {0, 10}, {860, 120});
    pb::Text* headlineText = ui::text(headline, "", 58, pb::Color::white());
    headlineText->setBold(true);
    headline->addComponent<pb::TextAnimator>();

    auto* rays = ui::rect("Rays", card->transform(), {0.5f, 1}, {0, -420}, {600, 600});
    ui::image(rays, "rays", kRays, false);
    auto* picture = ui::rect("Picture", card->transform(), {0.5f, 1}, {0, -420}, {340, 340});
    pb::Image* pictureImage = ui::image(picture, "offer_money", pb::Color::white(), false);

    auto* detail = ui::rect("Detail", card->transform(), {0.5f, 1}, {0, -740}, {820, 100});
    pb::Text* detailText = ui::text(detail, "", 76, pb::Color::white());
    detailText->setBold(true);
    auto* extra = ui::rect("Extra", card->transform(), {0.5f, 1}, {0, -830}, {820, 80});
    pb::Text* extraText = ui::text(extra, "", 48, pb::Color::white());

    auto* watch = ui::rect("WatchButton", card->transform(), {0.5f, 0}, {0, 270}, {560, 160});
    button(watch, "button", palette::kAffordable)
        ->onClick.addListener(popUp, &PopUpManager::RewardedButtonPressed);
    auto* video = ui::rect("Video", watch->transform(), {0, 0.5f}, {80, 0}, {84, 84});
    ui::image(video, "icon_video", pb::Color::white(), false);
    auto* watchLabel = ui::rect("Label", watch->transform(), {0.5f, 0.5f}, {40, 0}, {400, 140});
    ui::keyedText(watchLabel, textkeys::kWatchButton, 60, pb::Color::white())->setBold(true);

    auto* decline = ui::rect("NoThanksButton", card->transform(), {0.5f, 0}, {0, 105}, {420, 100});
    pb::Button* declineButton = button(decline, "pill", {0, 0, 0, 0.22f});
    declineButton->onClick.addListener(popUp, &PopUpManager::NoThanksButtonPressed);
    auto* declineLabel = ui::rect("Label", decline->transform(), {0.5f, 0.5f}, {0, 0}, {400, 90});
    pb::Text* noThanks =
        ui::keyedText(declineLabel, textkeys::kDeclineButton, 44, pb::Color::white());

    popUp->popUpPanel = panel;
    popUp->offeredItemImageHolder = pictureImage;
    popUp->offeredItemText = headlineText;
    popUp->offeredItemDetailText = detailText;
    popUp->offeredItemExtraDetailText = extraText;
    popUp->noThanksText = noThanks;
    popUp->noThanksButton = declineButton;
    panel->setActive(false);
}

// The side panel with its slots, filled top to bottom.
void buildSidePanel(PopUpManager* popUp) {
    auto* canvas = ui::canvas("SideCanvas", kSideOffersOrder);
    auto* panel = ui::fill("SidePanel", canvas->transform());
    popUp->sidePopUpPanel = panel;
    for (int i = 0; i < kSideSlots; ++i) {
        auto* slot = ui::rect("Slot" + std::to_string(i + 1), panel->transform(), {0, 1},
                              {kSideX, kSideTop - kSideStep * static_cast<float>(i)}, {170, 170});
        popUp->sideLocs.emplace_back(slot->addComponent<SidePopUpLocationBehaviour>());
    }
    // A button without a free slot stays where the first slot is.
    SidePopUpButtonBehaviour* pref = sideButtonTemplate();
    pref->transform()->setPosition(popUp->sideLocs.front().get()->transform()->position());
    popUp->sidePopUpPref = pref;
    // Each side offer's colour, at its entry.
    for (const RewardFacts& facts : RewardFacts::all()) {
        if (facts.buttonColour < 0) continue;
        const auto index = static_cast<size_t>(facts.buttonColour);
        if (popUp->buttonColors.size() <= index) popUp->buttonColors.resize(index + 1);
        popUp->buttonColors[index] = facts.sideColour;
    }
}

}  // namespace

void buildOffers(const PlaySceneContext& scene) {
    auto* popUp = scene.managers->addComponent<PopUpManager>();
    // Each offer's painted picture in its field of the pop-up manager.
    const char* ballPicture = "";
    for (const RewardFacts& facts : RewardFacts::all()) {
        if (facts.picture) popUp->*facts.picture = facts.pictureName;
        if (facts.ballPicture) ballPicture = facts.pictureName;
    }
    // Levels 2 to 10: one ball picture in each level's colour.
    for (int level = 2; level <= 10; ++level) {
        popUp->ballSprites.emplace_back(ballPicture);
        popUp->ballSpriteColors.push_back(palette::ballColor(level));
    }
    buildSidePanel(popUp);
    buildPopUp(popUp);
    popUp->ballonPref = balloonTemplate();
}

}  // namespace content
