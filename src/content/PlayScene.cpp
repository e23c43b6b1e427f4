#include "content/PlayScene.h"

#include "balls/BallThrower.h"
#include "board/BoardFraming.h"
#include "board/TouchManager.h"
#include "content/Layers.h"
#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/Templates.h"
#include "content/UiBuilder.h"
#include "economy/IncrementalManager.h"
#include "economy/ScreenTextManager.h"
#include "economy/TextManager.h"
#include "effects/BasketAnimController.h"
#include "effects/SoundCues.h"
#include "flow/GameManager.h"
#include "flow/PoolManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SceneManagement.h"
#include "flow/Settings.h"
#include "flow/TextKeys.h"
#include "offers/PopUpManager.h"
#include "offers/SidePopUpLocationBehaviour.h"
#include "offers/TimerUI.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/render/Animator.h"
#include "pb/render/Camera.h"
#include "pb/render/MeshRenderer.h"
#include "pb/ui/Button.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/TextTable.h"

namespace content {

namespace {

using pb::Vec2;
using pb::Vec3;

pb::GameObject* object(const char* name, Vec3 position = {}, pb::Transform* parent = nullptr) {
    auto* go = pb::engine().createObject(name, parent);
    go->transform()->setLocalPosition(position);
    return go;
}

pb::GameObject* buildCamera() {
    auto* cam = object("Main Camera", {0, 0, -20});
    cam->setTag("MainCamera");
    auto* camera = cam->addComponent<pb::Camera>();
    // 20 units of board height fill the screen at the board's depth until the board is framed
    // (frameBoard).
    camera->setFieldOfView(53.13f);
    camera->setBackground({{0.42f, 0.36f, 0.95f, 1}, {0.98f, 0.55f, 0.75f, 1}});
    return cam;
}

// The invisible parts of the board: the ground the drag ray slides on, the fall trigger, the
// basket and the loop ring.
struct Board {
    pb::GameObject* basket;
    pb::GameObject* ring;
};

Board buildBoard() {
    auto* ground = object("Ground", {0, 0, 1});
    ground->setTag("Ground");
    ground->setLayer(layers::ground());
    ground->addComponent<pb::BoxCollider>()->setSize({30, 40, 0.1f});

    auto* fall = object("FallTrigger", {0, -11.5f, 0});
    fall->setTag("FallTrigger");
    auto* fallBox = fall->addComponent<pb::BoxCollider>();
    // Deep enough to catch the balls that drop from in front of the board as well (merged
    // balls at z -6, granted and extra balls at -2), which pass everything on the board.
    fallBox->setSize({60, 2, 20});
    fallBox->setTrigger(true);

    auto* basket = object("Basket", {0, -8.9f, 0});
    basket->setTag("Basket");
    auto* basketBox = basket->addComponent<pb::BoxCollider>();
    basketBox->setSize({1.6f, 0.5f, 1});
    basketBox->setTrigger(true);
    auto* anim = basket->addComponent<pb::Animator>();
    anim->addState("Idle", 1.0f, true);
    anim->addState("Shake", 0.35f, false);
    basket->addComponent<BasketAnimController>()->myAnim = anim;
    auto* basketLook = object("Look", {0, -0.15f, 0.2f}, basket->transform());
    basketLook->transform()->setLocalScale({1.8f, 0.8f, 0.4f});
    auto* mesh = basketLook->addComponent<pb::MeshRenderer>();
    mesh->setShape(pb::MeshShape::Cube);
    mesh->setSharedMaterial(palette::basket());

    auto* ring = object("InfiniteLoop", {0, 1, 0});
    auto* ringCollider = object("Ring", {}, ring->transform());
    ringCollider->setTag("InfiniteLoop");
    ringCollider->addComponent<pb::RingCollider>()->setRadius(3.2f);
    // Drawn as wide as the ring that keeps the balls in.
    auto* ringLookObject = object("Look", {0, 0, 0.3f}, ringCollider->transform());
    ringLookObject->transform()->setLocalScale(pb::Vec3::one() * 6.4f);
    auto* ringLook = ringLookObject->addComponent<pb::MeshRenderer>();
    ringLook->setShape(pb::MeshShape::Disc);
    ringLook->setSharedMaterial(palette::ring());
    ring->setActive(false);
    return {basket, ring};
}

pb::GameObject* buildThrower(pb::GameObject* ring) {
    auto* go = object("BallThrower");
    auto* thrower = go->addComponent<BallThrower>();
    const Templates& t = templates();
    thrower->ballPrefab = t.ball;
    thrower->ropePrefab = t.rope;
    thrower->mergeSpinner = t.mergeSpinner;
    // Three slots across the top: balls appear above the screen, glide in and are thrown
    // toward the middle of the board.
    const float xs[3] = {-3.2f, 0.0f, 3.2f};
    const Vec3 forces[3] = {{1.1f, -0.6f, 0}, {0.3f, -1.2f, 0}, {-1.1f, -0.6f, 0}};
    for (int i = 0; i < 3; ++i) {
        thrower->spawnPoints.push_back(
            object("Spawn", {xs[i], 11.5f, 0}, go->transform())->transform());
        thrower->throwPoints.push_back(
            object("Throw", {xs[i], 8.8f, 0}, go->transform())->transform());
        thrower->throwForces.push_back(forces[i]);
    }
    thrower->activeIndexes = {1, 0, 2};
    // Bought ropes wait above the shop buttons, where a finger can take their handles.
    thrower->ropePoint = object("RopePoint", {0, -6.0f, -0.2f}, go->transform())->transform();
    thrower->infiniteLoopCircle = ring;
    thrower->glowBall = false;
    return go;
}

pb::Button* button(pb::GameObject* go, pb::Color color) {
    ui::image(go, "button", color);
    return go->addComponent<pb::Button>();
}

struct Hud {
    pb::GameObject* moneyText;
    pb::Image* processBar;
    pb::GameObject* timer;
};

Hud buildHud(pb::Transform* canvas, IncrementalManager* money) {
    // Top: the level, the stage bar with its caption, the money with its icon.
    auto* levelLabel = ui::rect("LevelText", canvas, {0.5f, 1}, {0, -70}, {600, 80});
    auto* textManager = levelLabel->addComponent<TextManager>();
    textManager->levelText =
        ui::keyedText(levelLabel, textkeys::kLevelLabel, 56, pb::Color::white(), {"1"});

    auto* barBack = ui::rect("StageBarBack", canvas, {0.5f, 1}, {0, -150}, {720, 52});
    ui::image(barBack, "bar_back", {0.1f, 0.1f, 0.25f, 0.6f}, false);
    auto* bar = ui::rect("StageBar", barBack->transform(), {0.5f, 0.5f}, {0, 0}, {712, 44});
    auto* barImage = ui::image(bar, "bar_fill", palette::kGold, false);
    barImage->setFillMethod(pb::FillMethod::Horizontal);
    barImage->setFillAmount(0);
    auto* caption = ui::rect("Caption", bar->transform(), {0.5f, 0.5f}, {0, 0}, {700, 44});
    // A dark rim keeps the white caption readable on the gold fill and on the dark back alike.
    ui::keyedText(caption, textkeys::kStageCaption, 34, pb::Color::white(), {"1"})
        ->setOutline(palette::kTextRim, 3);

    auto* moneyPanel = ui::rect("MoneyPanel", canvas, {0, 1}, {230, -70}, {380, 90});
    ui::image(moneyPanel, "pill", {0.1f, 0.1f, 0.25f, 0.55f}, false);
    auto* icon = ui::rect("MoneyIcon", moneyPanel->transform(), {0, 0.5f}, {45, 0}, {72, 72});
    ui::image(icon, "coin", palette::kGold, false);
    // The digits start a little clear of the coin.
    auto* moneyText =
        ui::rect("MoneyText", moneyPanel->transform(), {0.5f, 0.5f}, {50, 0}, {260, 80});
    ui::text(moneyText, "500", 52, pb::Color::white(), pb::HAlign::Left);

    // The boost countdown, right under the stage bar: the running boost's picture beside the
    // ring of its seconds; hidden until a boost runs.
    auto* timer = ui::rect("BoostTimer", canvas, {1, 1}, {-170, -260}, {270, 150});
    ui::image(timer, "pill", {0.1f, 0.1f, 0.25f, 0.4f}, false);
    auto* picture = ui::rect("Picture", timer->transform(), {0, 0.5f}, {62, 0}, {112, 112});
    auto* pictureImage = ui::image(picture, "offer_doubleIncome", pb::Color::white(), false);
    auto* ring = ui::rect("Ring", timer->transform(), {1, 0.5f}, {-75, 0}, {150, 150});
    ui::image(ring, "timer_ring", {0.1f, 0.1f, 0.25f, 0.5f}, false);
    auto* fill = ui::rect("Fill", ring->transform(), {0.5f, 0.5f}, {0, 0}, {140, 140});
    auto* fillImage = ui::image(fill, "timer_fill", {0.4f, 1, 0.6f, 1}, false);
    fillImage->setFillMethod(pb::FillMethod::Radial360);
    auto* seconds = ui::rect("Seconds", ring->transform(), {0.5f, 0.5f}, {0, 0}, {140, 80});
    auto* timerUi = timer->addComponent<TimerUI>();
    timerUi->myImage = fillImage;
    timerUi->myPicture = pictureImage;
    timerUi->myText = ui::text(seconds, "0", 48, pb::Color::white());
    timer->setActive(false);

    // The shop along the bottom.
    struct Slot {
        const char* name;
        const char* icon;
        float x;
    };
    const Slot slots[3] = {{"NewBallButton", "icon_ball", -340},
                           {"MergeBallButton", "icon_merge", 0},
                           {"NewRopeButton", "icon_rope", 340}};
    for (int i = 0; i < 3; ++i) {
        auto* b = ui::rect(slots[i].name, canvas, {0.5f, 0}, {slots[i].x, 150}, {300, 210});
        auto* btn = button(b, palette::kButton);
        auto* iconObj = ui::rect("Icon", b->transform(), {0.5f, 0.5f}, {0, 30}, {110, 110});
        auto* iconImage = ui::image(iconObj, slots[i].icon, pb::Color::white(), false);
        auto* priceBg = ui::rect("PriceBg", b->transform(), {0.5f, 0}, {0, 40}, {240, 60});
        auto* priceImage = ui::image(priceBg, "pill", palette::kPriceBg, false);
        auto* price = ui::rect("Price", priceBg->transform(), {0.5f, 0.5f}, {0, 0}, {230, 56});
        auto* priceText = ui::text(price, "", 40, pb::Color::white());
        auto* freeMark = ui::rect("Free", b->transform(), {0, 0}, {50, 40}, {56, 56});
        ui::image(freeMark, "icon_video", pb::Color::white(), false);
        freeMark->setActive(false);
        if (i == 0) {
            btn->onClick.addListener(money, &IncrementalManager::NewBallBtn);
            money->newBallPriceText = priceText;
            money->nbPriceBg = priceImage;
            money->nbFreeImage = freeMark;
        } else if (i == 1) {
            btn->onClick.addListener(money, &IncrementalManager::MergeBallBtn);
            money->mergeBallPriceText = priceText;
            money->mbPriceBg = priceImage;
            money->mbFreeImage = freeMark;
            money->mbBackground = b->getComponent<pb::Image>();
            money->mbImage = iconImage;
        } else {
            btn->onClick.addListener(money, &IncrementalManager::NewRopeBtn);
            money->newRopePriceText = priceText;
            money->nrPriceBg = priceImage;
            money->nrFreeImage = freeMark;
        }
    }
    money->enoughColor = palette::kAffordable;
    money->processBar = barImage;
    return {moneyText, barImage, timer};
}

// A panel of the end of a level: it covers the whole screen, so that whatever was open beneath
// (a pop-up, the side offers, a notice, the board) neither shows nor takes a press.
pb::GameObject* panel(const char* name, pb::Transform* parent, const char* title,
                      const char* buttonName, const char* buttonLabel, SceneManagement* scenes,
                      void (SceneManagement::*action)(), bool celebrate) {
    auto* p = ui::screenFill(name, parent);
    ui::image(p, "dim", palette::kMenuBackdrop);
    if (celebrate) {
        auto* rays = ui::rect("Rays", p->transform(), {0.5f, 0.5f}, {0, 60}, {1400, 1400});
        ui::image(rays, "rays", {1.0f, 0.85f, 0.35f, 0.35f}, false);
    }
    auto* card = ui::rect("Card", p->transform(), {0.5f, 0.5f}, {0, 60}, {820, 620});
    ui::image(card, "panel", palette::kPanel);
    auto* heading = ui::rect("Title", card->transform(), {0.5f, 1}, {0, -130}, {760, 140});
    ui::keyedText(heading, title, 84, palette::kGold);
    auto* b = ui::rect(buttonName, card->transform(), {0.5f, 0}, {0, 150}, {480, 150});
    button(b, palette::kAffordable)->onClick.addListener(scenes, action);
    auto* label = ui::rect("Label", b->transform(), {0.5f, 0.5f}, {0, 0}, {460, 140});
    ui::keyedText(label, buttonLabel, 60, pb::Color::white());
    p->setActive(false);
    return p;
}

pb::RectTransform* rectOf(pb::Transform* canvas, const char* path) {
    pb::Transform* t = canvas->find(path);
    return t ? t->gameObject()->getComponent<pb::RectTransform>() : nullptr;
}

// The camera shows the whole play area (the layout, the basket and the waiting rope) between
// the top bar and the shop, right of the side offers, on any screen. The throw slots stay out
// of it: the balls come in from above, past the top bar.
void frameBoard(pb::GameObject* camera, const Board& board, const PlaySceneContext& scene) {
    auto* framing = camera->addComponent<BoardFraming>();
    for (const char* name : {"NewBallButton", "MergeBallButton", "NewRopeButton"})
        framing->shopButtons.emplace_back(rectOf(scene.canvas, name));
    for (const char* name : {"LevelText", "StageBarBack", "MoneyPanel", "BoostTimer",
                             "ResetRopesButton", "SettingsButton"})
        framing->topBar.emplace_back(rectOf(scene.canvas, name));
    if (auto* popUp = scene.managers->getComponent<PopUpManager>())
        for (const auto& slot : popUp->sideLocs)
            if (SidePopUpLocationBehaviour* s = slot.get())
                framing->sideColumn.emplace_back(
                    s->gameObject()->getComponent<pb::RectTransform>());
    framing->playArea.emplace_back(board.basket->transform());
    framing->playArea.push_back(scene.thrower->ropePoint);
    framing->scenes = scene.scenes;
}

}  // namespace

void buildPlayScene() {
    // The texts in the player's language, as last chosen.
    pb::engine().texts().setLanguage(Settings::language());
    layers::applyCollisionMatrix();
    pb::GameObject* camera = buildCamera();

    auto* registryObject = object("ReferansHolder");
    auto* registry = registryObject->addComponent<ReferansHolder>();

    auto* managers = object("Managers");
    managers->addComponent<GameManager>();
    managers->addComponent<SoundCues>();

    // The merge burst is built ahead over the first frames.
    auto* pools = object("PoolManager")->addComponent<PoolManager>();
    PoolManager::Pool mergeParticles;
    mergeParticles.Tag = "mergeParticle";
    mergeParticles.ObjectPrefab = templates().mergeParticle;
    mergeParticles.ObjectCount = 6;
    pools->Pools.push_back(mergeParticles);

    Board board = buildBoard();
    auto* thrower = buildThrower(board.ring)->getComponent<BallThrower>();
    auto* touch = object("TouchManager")->addComponent<TouchManager>();
    touch->handleLayer = layers::handleMask();
    touch->dragLayer = layers::dragMask();
    touch->pinLayer = layers::pinMask();

    // The play screen.
    auto* canvas = ui::canvas("Canvas", 0);
    // The money manager's rectangle is a screen of its own, where the coins of a money gift fly
    // over the play screen and the side offers.
    auto* moneyObject = ui::canvas("MoneyManager", kMoneyGiftOrder);
    auto* money = moneyObject->addComponent<IncrementalManager>();
    Hud hud = buildHud(canvas->transform(), money);
    buildMoneyGift(money);

    // The notice stands above the pop-up and the other panels of the play screen.
    auto* noticeCanvas = ui::canvas("ScreenTextCanvas", kScreenTextOrder);
    auto* notice =
        ui::rect("ScreenText", noticeCanvas->transform(), {0.5f, 0.5f}, {0, 200}, {1000, 140});
    notice->addComponent<ScreenTextManager>();
    auto* noticeText = ui::rect("Text", notice->transform(), {0.5f, 0.5f}, {0, 0}, {1000, 140});
    pb::Text* noticeLabel = ui::text(noticeText, "", 68, pb::Color::white());
    noticeLabel->setBold(true);
    // Read over the bright board through the whole fade, rim and all.
    noticeLabel->setOutline(palette::kTextRim, 5);
    noticeLabel->setColor({1, 1, 1, 0});

    // SceneManagement builds the layout at its creation and hands the prices to the money
    // manager, so it comes after the registry's references are set (see the order table).
    auto* flow = object("SceneManagement");
    auto* scenes = flow->addComponent<SceneManagement>();

    auto* menu = object("Menu");
    auto* menuCanvas = ui::canvas("MenuCanvas", kMenuOrder, menu->transform());
    buildWinSummary(panel("WinUI", menuCanvas->transform(), textkeys::kWinTitle, "NextLevelButton",
                          textkeys::kWinButton, scenes, &SceneManagement::LoadNextScene, true));
    panel("LoseUI", menuCanvas->transform(), textkeys::kLoseTitle, "RestartButton",
          textkeys::kLoseButton, scenes, &SceneManagement::RestartScene, false);

    registry->incremenalManager = money;
    registry->moneyText = hud.moneyText;
    registry->timerUI = hud.timer->getComponent<TimerUI>();

    PlaySceneContext context;
    context.registry = registry;
    context.managers = managers;
    context.canvas = canvas->transform();
    context.menuCanvas = menuCanvas->transform();
    context.money = money;
    context.scenes = scenes;
    context.thrower = thrower;
    buildTutorial(context);
    buildOffers(context);
    buildGifts(context);
    buildEffects(context);
    buildSettings(context);
    frameBoard(camera, board, context);
}

}  // namespace content
