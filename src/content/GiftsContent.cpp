// The gift boxes of the play scene: the manager with the level's gift count and hit range, and
// the box template it shows.
#include <memory>

#include "content/PlaySceneParts.h"
#include "flow/SceneManagement.h"
#include "offers/GiftBoxBehavior.h"
#include "offers/GiftBoxShake.h"
#include "offers/GiftManager.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/render/Animator.h"
#include "pb/render/Material.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/TextMesh.h"

namespace content {

namespace {

// Three boxes a level out of the layout's five or six places: one every minute or so of play
// with the default wait. Four to eight hits break one in a few throws of a starting ball and
// in a moment once the board is busy.
constexpr int kGiftsPerLevel = 3;
constexpr int kFewestHits = 4;
constexpr int kMostHits = 8;

constexpr float kBoxSize = 0.95f;  // clear of the pins around a gift point (0.9 away)
constexpr pb::Color kWrapping{0.98f, 0.3f, 0.48f, 1};
constexpr pb::Color kBadge{0.22f, 0.1f, 0.38f, 0.85f};
constexpr pb::Color kConfettiGold{1.0f, 0.84f, 0.25f, 1};
constexpr pb::Color kConfettiPink{1.0f, 0.45f, 0.75f, 1};

pb::GameObject* child(pb::GameObject* parent, const char* name, pb::Vec3 position) {
    pb::GameObject* go = pb::engine().createObject(name, parent->transform());
    go->transform()->setLocalPosition(position);
    return go;
}

pb::ParticleSystem* confetti(pb::GameObject* go, pb::Color color, int count, float speed) {
    auto* ps = go->addComponent<pb::ParticleSystem>();
    ps->setPlayOnEnable(true);
    ps->setBurstCount(count);
    ps->setDuration(1.4f);
    ps->setColor(color);
    ps->setStartSpeed(speed);
    ps->setStartSize(0.2f);
    return ps;
}

pb::GameObject* buildGiftBox() {
    pb::GameObject* root = pb::engine().createTemplate("GiftBox");
    root->setTag("GiftBox");
    // What the balls strike: the box itself, on the default layer, which balls meet.
    auto* collider = root->addComponent<pb::BoxCollider>();
    collider->setSize({kBoxSize, kBoxSize, kBoxSize});
    collider->setBounciness(0.5f);
    auto* anim = root->addComponent<pb::Animator>();
    anim->addState("Idle", 2.0f, true);
    anim->addState("Shake", 0.45f, false);
    auto* box = root->addComponent<GiftBoxBehavior>();
    box->myAnim = anim;

    pb::GameObject* body = child(root, "Body", {});
    auto* shake = root->addComponent<GiftBoxShake>();
    shake->anim = anim;
    shake->body = body->transform();

    pb::GameObject* look = child(body, "Look", {});
    look->transform()->setLocalScale(pb::Vec3::one() * kBoxSize);
    auto* mesh = look->addComponent<pb::MeshRenderer>();
    mesh->setShape(pb::MeshShape::Cube);
    mesh->setSharedMaterial(pb::Material::make("gift", kWrapping, "gift"));

    // The hits left, on a round badge at the front of the box.
    pb::GameObject* badge = child(body, "Badge", {0, -0.05f, -kBoxSize / 2 - 0.02f});
    badge->transform()->setLocalScale(pb::Vec3::one() * 0.52f);
    auto* disc = badge->addComponent<pb::MeshRenderer>();
    disc->setShape(pb::MeshShape::Disc);
    disc->setSharedMaterial(pb::Material::make("gift_badge", kBadge));
    disc->setSortingOrder(1);
    pb::GameObject* counter = child(body, "Counter", {0, -0.05f, -kBoxSize / 2 - 0.05f});
    auto* text = counter->addComponent<pb::TextMesh>();
    text->setFontSize(0.42f);
    text->setBold(true);
    text->setColor(pb::Color::white());
    box->counterText = text;

    // Gold and pink confetti, off until the box bursts.
    pb::GameObject* burst = child(root, "Burst", {0, 0, -0.6f});
    confetti(burst, kConfettiGold, 30, 6);
    confetti(child(burst, "Pink", {}), kConfettiPink, 24, 4.5f);
    burst->setActive(false);
    box->particle = burst;
    return root;
}

// Built once per engine, like the other templates. A later engine may sit at the same address
// and reuse the slot, so the template is also recognised by what it is.
pb::GameObject* giftBoxTemplate() {
    static pb::Ref<pb::GameObject> built;
    static pb::Engine* builtFor = nullptr;
    pb::GameObject* box = builtFor == pb::Engine::current() ? built.get() : nullptr;
    if (!box || !box->isTemplate() || !box->getComponent<GiftBoxBehavior>()) {
        box = buildGiftBox();
        built = box;
        builtFor = pb::Engine::current();
    }
    return box;
}

}  // namespace

void buildGifts(const PlaySceneContext& scene) {
    auto* gifts = pb::engine().createObject("GiftManager")->addComponent<GiftManager>();
    gifts->giftPrefab = giftBoxTemplate();
    gifts->giftBoxCount = kGiftsPerLevel;
    gifts->giftBoxMinCount = kFewestHits;
    gifts->giftBoxMaxCount = kMostHits;
    // The places are the layout's gift points, found once the layout is built.
    gifts->sceneManagement = scene.scenes;
}

}  // namespace content
