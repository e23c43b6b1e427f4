// A rope built in a test like the rope template: two handles on the handle layer, kinematic
// rigs on the straight line between them, a line and a collider child. It starts at the next
// frame.
#pragma once

#include <memory>
#include <string>

#include "board/Handle.h"
#include "board/Rope.h"
#include "content/Layers.h"
#include "pb/core/Engine.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/LineRenderer.h"

namespace gametest {

struct TestRopeLook {
    std::shared_ptr<pb::Material> normal, wrong, cloner;
    std::shared_ptr<pb::Material> line;  // what the line shows before any handle is set
    int rigs = 5;
    float force = 1;
    pb::Vec3 colliderScale{0.2f, 0.2f, 1};
};

inline Rope* buildTestRope(pb::Engine& engine, pb::Vec3 a, pb::Vec3 b, const TestRopeLook& look) {
    pb::GameObject* root = engine.createObject("Rope");
    Rope* rope = root->addComponent<Rope>();
    rope->normalMaterial = look.normal;
    rope->wrongMaterial = look.wrong;
    rope->doubleMateial = look.cloner;
    rope->maxDistance = 4;
    rope->force = look.force;
    for (int i = 0; i < 2; ++i) {
        pb::GameObject* h = engine.createObject(i == 0 ? "Handle1" : "Handle2", root->transform());
        h->setLayer(content::layers::handle());
        h->transform()->setPosition(i == 0 ? a : b);
        h->addComponent<pb::SphereCollider>()->setRadius(0.5f);
        h->addComponent<Handle>();
        rope->handles.emplace_back(h->transform());
    }
    for (int k = 0; k < look.rigs; ++k) {
        pb::GameObject* rig = engine.createObject("Rig" + std::to_string(k), root->transform());
        rig->setLayer(content::layers::rope());
        rig->transform()->setPosition(pb::lerp(a, b, static_cast<float>(k) / (look.rigs - 1)));
        rig->addComponent<pb::Rigidbody>()->setKinematic(true);
        rope->rigs.emplace_back(rig->transform());
    }
    auto* line = root->addComponent<pb::LineRenderer>();
    line->setMaterial(look.line ? look.line : look.normal);
    rope->lineRenderer = line;
    pb::GameObject* col = engine.createObject("RopeCollider", root->transform());
    col->setTag("RopeCollider");
    col->transform()->setLocalScale(look.colliderScale);
    col->addComponent<pb::BoxCollider>();
    col->setActive(false);
    rope->ropeCollider = col->transform();
    return rope;
}

}  // namespace gametest
