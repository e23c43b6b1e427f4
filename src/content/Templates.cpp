/*
 * Builds the prototype objects that the play scene copies, and keeps them in one static set handed
 * out by templates(). The builders work in dependency order: the earn indicator and the splash
 * come first because the ball stores a pointer to each. The rope is assembled from handles, then a
 * chain of rigs tied to them, and finally layRopeRigs places the chain. That function is also open
 * to outside callers, who can use it to spread a rope's rigs again once its handles have been
 * moved.
 */
#include "content/Templates.h"

#include <string>

#include "balls/BallBehaviour.h"
#include "balls/MergeSpinner.h"
#include "board/Handle.h"
#include "board/HandleImageRotator.h"
#include "board/RigAnchor.h"
#include "board/Rope.h"
#include "board/RopeRest.h"
#include "board/RopeTension.h"
#include "content/Layers.h"
#include "content/Palette.h"
#include "economy/EarnIndicator.h"
#include "effects/GlowFollowBall.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/physics/DistanceJoint.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/Glow.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"

namespace content {

namespace {

pb::GameObject* child(pb::GameObject* parent, std::string name) {
    return pb::engine().createObject(std::move(name), parent->transform());
}

pb::GameObject* buildEarnIndicator() {
    auto* root = pb::engine().createTemplate("EarnIndicator");
    auto* text = root->addComponent<pb::TextMesh>();
    text->setFontSize(0.55f);
    text->setBold(true);
    text->setColor({1, 1, 1, 1});
    auto* indicator = root->addComponent<EarnIndicator>();
    indicator->myTMP = text;
    indicator->color3X = palette::kGold;
    return root;
}

// Unlike the merge burst, this template sets no play-on-enable here.
pb::GameObject* buildSplash() {
    auto* root = pb::engine().createTemplate("Splash");
    auto* ps = root->addComponent<pb::ParticleSystem>();
    ps->setBurstCount(14);
    ps->setDuration(0.6f);
    ps->setColor({0.75f, 0.7f, 1.0f, 1});
    ps->setStartSpeed(3);
    ps->setStartSize(0.12f);
    return root;
}

// The centre piece the three merging balls spiral into.
pb::GameObject* buildMergeSpinner() {
    auto* root = pb::engine().createTemplate("MergeSpinner");
    root->addComponent<MergeSpinner>()->speed = 90;
    auto* mesh = root->addComponent<pb::MeshRenderer>();
    mesh->setShape(pb::MeshShape::Disc);
    mesh->setSharedMaterial(palette::ballMaterials()[0]);
    return root;
}

// The burst where a merged ball appears; it plays each time the pool hands it out.
pb::GameObject* buildMergeParticle() {
    auto* root = pb::engine().createTemplate("MergeParticle");
    auto* ps = root->addComponent<pb::ParticleSystem>();
    ps->setPlayOnEnable(true);
    ps->setBurstCount(30);
    ps->setDuration(1.2f);
    ps->setColor({1.0f, 0.9f, 0.4f, 1});
    ps->setStartSpeed(5);
    ps->setStartSize(0.18f);
    return root;
}

// Both arguments are stored in the ball as they are, so they must already be built when this runs.
pb::GameObject* buildBall(pb::GameObject* earnIndicator, pb::GameObject* splash) {
    auto* root = pb::engine().createTemplate("Ball");
    root->setTag("Ball");
    root->setLayer(layers::ball());
    root->transform()->setLocalScale(pb::Vec3::one() * BallBehaviour::kScale);
    auto* rb = root->addComponent<pb::Rigidbody>();
    // A queued ball follows its glide: kinematic and without gravity until it is launched.
    rb->setKinematic(true);
    rb->setUseGravity(false);
    // Contacts change the ball's path without turning it.
    rb->setFreezeRotation(true);
    root->addComponent<pb::SphereCollider>()->setRadius(0.5f);
    auto* mesh = root->addComponent<pb::MeshRenderer>();
    mesh->setShape(pb::MeshShape::Sphere);
    auto materials = palette::ballMaterials();
    // The ball starts with the look of the first level; the whole list goes to BallBehaviour
    // below, so the palette must hold at least one material.
    mesh->setSharedMaterial(materials[0]);
    auto* trail = root->addComponent<pb::TrailRenderer>();
    trail->setTime(0.25f);
    trail->setWidth(0.22f);
    auto* ball = root->addComponent<BallBehaviour>();
    ball->force = 7.05f;
    ball->levelMaterials = materials;
    ball->rainbowMaterial = palette::rainbowBall();
    ball->earnIndicator = earnIndicator;
    ball->splashFx = splash;

    // The glow is the ball's first child, off until the ball is told to glow.
    auto* glow = child(root, "Glow");
    glow->setActive(false);
    auto* halo = glow->addComponent<pb::Glow>();
    halo->setColor({1.0f, 0.95f, 0.6f, 0.8f});
    halo->setRadius(0.45f);
    glow->addComponent<GlowFollowBall>();
    return root;
}

// The order matters: the end rigs take their targets from rope->handles, and layRopeRigs needs
// both lists filled. Handles and rigs are direct children of the root, so their local positions
// share one space.
pb::GameObject* buildRope() {
    auto* root = pb::engine().createTemplate("Rope");
    auto* rope = root->addComponent<Rope>();
    rope->normalMaterial = palette::ropeNormal();
    rope->wrongMaterial = palette::ropeWrong();
    rope->doubleMateial = palette::ropeCloner();
    rope->maxDistance = kRopeMaxDistance;
    rope->force = 0.6f;
    root->addComponent<RopeTension>();
    root->addComponent<RopeRest>();
    auto* line = root->addComponent<pb::LineRenderer>();
    line->setWidth(0.16f);
    // Reads the material back from the rope, so normalMaterial has to be assigned before this.
    line->setMaterial(rope->normalMaterial);
    rope->lineRenderer = line;

    for (int i = 0; i < 2; ++i) {
        auto* h = child(root, i == 0 ? "Handle1" : "Handle2");
        h->setLayer(layers::handle());
        // The handles start 2.4 apart, well inside the 4.6 of kRopeMaxDistance.
        h->transform()->setLocalPosition({i == 0 ? -1.2f : 1.2f, 0, 0});
        h->addComponent<Handle>();
        h->addComponent<pb::SphereCollider>()->setRadius(0.55f);
        auto* disc = h->addComponent<pb::MeshRenderer>();
        disc->setShape(pb::MeshShape::Disc);
        disc->setSharedMaterial(palette::handle());
        disc->setSortingOrder(2);
        // The spinning ring is a child of its own, so the rotator turns the image and leaves the
        // handle's transform alone. Sorting order 3 draws it over the disc's 2.
        auto* image = child(h, "Image");
        image->transform()->setLocalScale({0.7f, 0.7f, 0.7f});
        image->addComponent<HandleImageRotator>()->speed = 60;
        auto* ring = image->addComponent<pb::MeshRenderer>();
        ring->setShape(pb::MeshShape::Disc);
        ring->setSharedMaterial(palette::handle());
        ring->setSortingOrder(3);
        // Index 0 is the left handle and index 1 the right; the rig anchors below and layRopeRigs
        // rely on this order.
        rope->handles.push_back(h->transform());
    }

    // The rigs hang from the handles: the end ones ride on the handles, the inner ones swing
    // on links a little longer than their share of the longest allowed rope.
    pb::Ref<pb::Rigidbody> previous;
    // Eight rigs make seven links: 4.6 * 1.08 / 7 is about 0.71 each, 4.97 in total. The spare
    // 0.37 leaves the chain some slack even when the handles are at their furthest.
    const float link = kRopeMaxDistance * 1.08f / static_cast<float>(kRopeRigs - 1);
    for (int k = 0; k < kRopeRigs; ++k) {
        auto* rig = child(root, "Rig" + std::to_string(k));
        rig->setLayer(layers::rope());
        auto* body = rig->addComponent<pb::Rigidbody>();
        bool end = k == 0 || k == kRopeRigs - 1;
        if (end) {
            body->setKinematic(true);
            body->setUseGravity(false);
            // Rig 0 follows handle 0 and the last rig follows handle 1.
            rig->addComponent<RigAnchor>()->target = rope->handles[k == 0 ? 0 : 1];
        } else {
            // Inner rigs stay dynamic and light, and the damping calms their swing after a handle
            // moves.
            body->setMass(0.15f);
            body->setDamping(2.5f, 1.0f);
            body->setFreezeRotation(true);
        }
        // The first rig has no predecessor and gets no joint. The last one does get a joint, which
        // ties the chain to both handles.
        if (previous) {
            auto* joint = rig->addComponent<pb::DistanceJoint>();
            joint->connectedBody = previous;
            joint->maxLength = link;
        }
        // Must come after the joint is made, or the rig would be linked to itself.
        previous = body;
        rope->rigs.push_back(rig->transform());
    }
    // The rigs were created without positions; this spreads them between the handles.
    layRopeRigs(*root);

    auto* collider = child(root, "RopeCollider");
    collider->setTag("RopeCollider");
    collider->transform()->setLocalScale({0.2f, 0.2f, 1.0f});
    // Some bounce in the rope itself: a ball meeting a flat rope then leaves the contact moving,
    // and the ball's own bounce rule sends it on; without it a ball could come to rest there.
    auto* box = collider->addComponent<pb::BoxCollider>();
    box->setBounciness(0.6f);
    box->setFriction(0);
    // The rope template starts with its collider off, so a ball meets no solid rope until the
    // collider is activated.
    collider->setActive(false);
    rope->ropeCollider = collider->transform();
    return root;
}

}  // namespace

// Does nothing without a Rope, two handles and two rigs; a single rig would make n - 1 zero in the
// division below. The entries of both lists must point to live transforms. Only the rigs' local
// positions change.
void layRopeRigs(pb::GameObject& root) {
    Rope* rope = root.getComponent<Rope>();
    if (!rope || rope->handles.size() < 2 || rope->rigs.size() < 2) return;
    pb::Vec3 a = rope->handles[0].get()->localPosition();
    pb::Vec3 b = rope->handles[1].get()->localPosition();
    size_t n = rope->rigs.size();
    for (size_t k = 0; k < n; ++k) {
        // Runs from 0 at the first rig to exactly 1 at the last, so the end rigs land on their
        // handles.
        float t = static_cast<float>(k) / static_cast<float>(n - 1);
        // A gentle sag, so a fresh rope looks hung rather than drawn with a ruler.
        float sag = 0.12f * 4 * t * (1 - t);
        // The factor 4t(1 - t) is 0 at both ends and 1 in the middle, so the sag is at most 0.12.
        // With the template's handles at -1.2 and 1.2, rig 3 has t = 3/7 and lands near x = -0.17,
        // y = -0.12.
        pb::Vec3 p = pb::lerp(a, b, t) - pb::Vec3{0, sag, 0};
        rope->rigs[k].get()->setLocalPosition(p);
    }
}

// The returned reference is to the static set itself, so a later rebuild changes what an earlier
// caller sees through it.
const Templates& templates() {
    static Templates built;
    static pb::Engine* builtFor = nullptr;
    // A different current engine, or an empty ball, rope or spinner reference, rebuilds the whole
    // set together, so the ball's pointers match the indicator and splash made with it.
    if (builtFor != pb::Engine::current() || !built.ball || !built.rope || !built.mergeSpinner) {
        built.earnIndicator = buildEarnIndicator();
        built.splash = buildSplash();
        built.ball = buildBall(built.earnIndicator.get(), built.splash.get());
        built.rope = buildRope();
        built.mergeSpinner = buildMergeSpinner();
        built.mergeParticle = buildMergeParticle();
        // Remembers the engine, so further calls under it reuse the set.
        builtFor = pb::Engine::current();
    }
    return built;
}

}  // namespace content
