// One ball: its look and worth by level, the bounce rule, earnings on ropes, the loop ring and
// the basket, copies on cloner ropes, obstacles, the fall trigger, portals, glow and the short
// life of rainbow balls.
#pragma once

#include <cmath>

#include <memory>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/render/Material.h"

namespace pb {
class Rigidbody;
}

class BallBehaviour : public pb::Behaviour<BallBehaviour> {
public:
    pb::Ref<pb::Rigidbody> rb;
    int level = 1;
    float force = 8;
    int money = 1;
    std::vector<std::shared_ptr<pb::Material>> levelMaterials;
    pb::Ref<pb::GameObject> earnIndicator;
    bool isCopy = false;
    std::vector<pb::Ref<pb::GameObject>> copyRopes;
    float copyTimeSetter = 0.1f;
    std::shared_ptr<pb::Material> rainbowMaterial;
    pb::Ref<pb::GameObject> splashFx;
    bool isRainbow = false;

    static constexpr float kScale = 0.35f;

    // The bounce rule's direction off a contact for a ball moving at `v`: its vertical part
    // doubled when upward, dropped when downward, so never downward (zero for a ball moving
    // straight down). The ball leaves along it at `force`.
    static pb::Vec3 bounceDirection(pb::Vec3 v) { return v + pb::Vec3::up() * std::fabs(v.y); }

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const pb::Collision& collision) override;
    void OnTriggerEnter(pb::Collider& other) override;

    void SetBallProperties();
    void GlowEffect();
    void PortalForce(pb::Vec3 direction);
    void MakeMeRainbow(int intentedLevel, float additionValue, float time);
    void BallReset();

private:
    void DestroyMe();
    void CopyMe(pb::GameObject* copyRope);
    pb::Routine CopyBallActive(pb::Ref<pb::GameObject> ball);
    // Credits `value` and shows an indicator (in the triple colour when `triple`); returns
    // the indicator's object.
    pb::GameObject* Earn(int value, bool triple);
    // What one rope or ring hit earns now: `money`, doubled while double income runs.
    int RopeValue() const;
    // Copies made on cloner ropes that are still hidden, waiting for CopyBallActive.
    std::vector<pb::Ref<pb::GameObject>> hiddenCopies;
    // Ends the hidden copies: their routine stops with this ball, so they would never show.
    void DropHiddenCopies();
};
