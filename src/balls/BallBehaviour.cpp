/*
 * Carries one ball from its throw until it leaves play. Start takes look and worth from `level`,
 * contacts and triggers pay that worth out through Earn, and BallReset puts the ball to sleep and
 * back into the thrower's queue for another throw. A copy is destroyed where an ordinary ball
 * would be queued, and a rainbow ball gets its worth from MakeMeRainbow and ends on a timer. Tween
 * callbacks hold a Ref and read it again, since the ball may be destroyed while they wait.
 */
#include "balls/BallBehaviour.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "balls/BallThrower.h"
#include "board/Rope.h"
#include "economy/EarnIndicator.h"
#include "economy/IncrementalManager.h"
#include "effects/BasketAnimController.h"
#include "effects/RainbowTextureMovement.h"
#include "effects/SoundCues.h"
#include "flow/ReferansHolder.h"
#include "offers/GiftBoxBehavior.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Physics.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/MeshRenderer.h"
#include "pb/tween/Tweens.h"

namespace {

// Earnings are 32-bit; a product past the range is held at its end rather than wrapping.
int32_t clampMoney(double value) {
    // NaN has to go first: it passes through std::clamp unchanged, and casting it to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

BallThrower* thrower() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->ballThrower.get() : nullptr;
}

IncrementalManager* moneyManager() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->incremenalManager.get() : nullptr;
}

}  // namespace

void BallBehaviour::Start() {
    rb = gameObject()->getComponent<pb::Rigidbody>();
    // A rainbow ball already has its material and worth from MakeMeRainbow; setting them by level
    // here would overwrite both.
    if (!isRainbow) SetBallProperties();
}

void BallBehaviour::Update() {
    if (pb::engine().input().getKeyDown(pb::Key::G)) GlowEffect();
}

void BallBehaviour::SetBallProperties() {
    assert(level >= 1 && level <= 10 && "balls have levels 1 to 10");
    // Keeps the shift and the material index in range where asserts are compiled out.
    const int clamped = std::clamp(level, 1, 10);
    if (auto* renderer = gameObject()->getComponent<pb::MeshRenderer>();
        renderer && static_cast<size_t>(clamped) <= levelMaterials.size())
        renderer->setSharedMaterial(levelMaterials[static_cast<size_t>(clamped - 1)]);
    money = 1;
    if (isCopy) return;  // a copy earns 1 per hit whatever its level
    // Worth is 4^(level-1): level 1 earns 1, level 3 earns 1 << 4 = 16, level 10 earns 1 << 18 =
    // 262144.
    money = 1 << (2 * (clamped - 1));
}

void BallBehaviour::OnCollisionEnter(const pb::Collision& collision) {
    pb::Rigidbody* body = rb.get();
    // Never downward off a contact, always at `force`.
    pb::Vec3 out;
    if (body) {
        // With `force` 8, a velocity of (3, -4, 0) becomes (3, 0, 0) and leaves as (8, 0, 0); (0,
        // 2, 0) becomes (0, 4, 0) and leaves as (0, 8, 0).
        out = bounceDirection(body->velocity()).normalized() * force;
        body->setVelocity(out);
    }

    pb::GameObject* other = collision.gameObject();
    if (!other) return;

    if (other->compareTag("RopeCollider")) {
        // The Rope component sits on the parent of the collider that was struck. The hit still
        // pays when no Rope is found; only the push and the copy are left out.
        pb::Transform* parent = other->transform()->parent();
        Rope* rope = parent ? parent->gameObject()->getComponent<Rope>() : nullptr;
        if (rope) {
            const pb::Vec3 p =
                collision.contacts.empty() ? transform()->position() : collision.contacts[0].point;
            rope->AddForce(p, out.normalized());
        }
        // `isRainbow` only picks the indicator's colour; a rainbow ball's higher worth is already
        // in `money`.
        Earn(RopeValue(), isRainbow);
        SoundCues::Play(looks::Sound::RopeHit, level);
        if (rope && rope->doubleRope) CopyMe(other);
    }
    if (other->compareTag("GiftBox")) {
        if (auto* box = other->getComponent<GiftBoxBehavior>()) box->CollisionBall();
    }
    if (other->compareTag("Obstacle")) {
        // Holds the ball where it struck while it shrinks for 0.25 s.
        if (body) body->setKinematic(true);
        if (pb::GameObject* fx = splashFx.get()) {
            pb::InstantiateArgs args;
            args.position = transform()->position();
            args.rotation = pb::Quat::identity();
            pb::Destroy(pb::Instantiate(fx, args), 2.0f);
        }
        pb::Ref<BallBehaviour> self(this);
        pb::engine().tweens().scale(transform(), 0.0f, 0.25f).onComplete([self] {
            BallBehaviour* ball = self.get();
            if (!ball) return;
            // Full size must come back before the ball is queued: Throw does not set the scale, so
            // the ball would otherwise be thrown again at size zero.
            ball->transform()->setLocalScale(pb::Vec3::one() * kScale);
            ball->BallReset();
        });
    }
    if (other->compareTag("InfiniteLoop")) Earn(RopeValue(), false);
}

void BallBehaviour::OnTriggerEnter(pb::Collider& other) {
    pb::GameObject* zone = other.gameObject();
    if (zone->compareTag("FallTrigger")) {
        BallReset();
        return;
    }
    if (!zone->compareTag("Basket")) return;

    // The basket pays three times the worth; double income does not apply.
    Earn(clampMoney(static_cast<double>(money) * 3), true);
    SoundCues::Play(looks::Sound::Basket);

    auto* basket = zone->getComponent<BasketAnimController>();
    if (!basket) return;  // without its controller the basket lets the ball fall through
    basket->ShakeAnim();
    // Kinematic and without a collider, the ball slides to 1 below the basket's position in 0.25 s
    // and touches nothing on the way. The callback undoes both and sends it straight down at
    // `force`.
    if (pb::Rigidbody* body = rb.get()) body->setKinematic(true);
    if (auto* own = gameObject()->getComponent<pb::Collider>()) own->setEnabled(false);
    pb::Ref<BallBehaviour> self(this);
    pb::engine()
        .tweens()
        .move(transform(), zone->transform()->position() + pb::Vec3{0, -1, 0}, 0.25f)
        .setEase(pb::Ease::Linear)
        .onComplete([self] {
            BallBehaviour* ball = self.get();
            if (!ball) return;
            if (pb::Rigidbody* body = ball->rb.get()) {
                body->setKinematic(false);
                body->setVelocity(pb::Vec3{0, -1, 0} * ball->force);
            }
            if (auto* own = ball->gameObject()->getComponent<pb::Collider>()) own->setEnabled(true);
        });
}

int BallBehaviour::RopeValue() const {
    const IncrementalManager* manager = moneyManager();
    const bool doubled = manager && manager->isDoubleIncome;
    // Doubling is done in double, so a `money` of 2000000000 is held at 2147483647 instead of
    // overflowing an int.
    return clampMoney(static_cast<double>(money) * (doubled ? 2 : 1));
}

pb::GameObject* BallBehaviour::Earn(int value, bool triple) {
    // The money is credited before the prefab is looked at, so a ball without an indicator still
    // earns.
    if (IncrementalManager* manager = moneyManager()) manager->GetMoney(value);
    pb::GameObject* prefab = earnIndicator.get();
    if (!prefab) return nullptr;
    pb::InstantiateArgs args;
    args.position = transform()->position() + pb::Vec3{0, 0, -1};
    args.rotation = pb::Quat::identity();
    pb::GameObject* indicator = pb::Instantiate(prefab, args);
    if (auto* earn = indicator->getComponent<EarnIndicator>()) {
        earn->value = value;
        if (triple) earn->Set3xColor();
    }
    return indicator;
}

void BallBehaviour::BallReset() {
    // A copy has no place in the throw queue: it ends here instead of piling up below the
    // board or where an obstacle stopped it.
    if (isCopy) {
        pb::Destroy(gameObject());
        return;
    }
    DropHiddenCopies();
    copyRopes.clear();
    if (BallThrower* owner = thrower()) {
        pb::Ref<pb::GameObject> self(gameObject());
        // A ball may be queued only once; a second entry would let Throw launch it again while it
        // is in play.
        if (std::find(owner->pool.begin(), owner->pool.end(), self) == owner->pool.end())
            owner->pool.push_back(self);
    }
    if (pb::Rigidbody* body = rb.get()) {
        body->setVelocity(pb::Vec3::zero());
        body->setKinematic(true);
        body->setUseGravity(false);
    }
    gameObject()->setActive(false);
    // A tween still running would go on moving or scaling the ball while it waits in the queue.
    pb::engine().tweens().kill(transform());
    copyTimeSetter = 0.1f;
}

// Makes at most one copy per rope between two resets, because `copyRopes` remembers the collider
// objects already hit. Copies return at once, so they do not multiply.
void BallBehaviour::CopyMe(pb::GameObject* copyRope) {
    if (isCopy) return;
    for (const auto& r : copyRopes)
        if (r.refersTo(copyRope)) return;
    copyRopes.emplace_back(copyRope);
    pb::log::debug("copy");

    pb::InstantiateArgs args;
    args.position = transform()->position();
    args.rotation = transform()->rotation();
    pb::GameObject* clone = pb::Instantiate(gameObject(), args);
    if (pb::Rigidbody* body = rb.get())
        if (auto* cloneBody = clone->getComponent<pb::Rigidbody>()) {
            cloneBody->setVelocity(body->velocity());
            cloneBody->setAngularVelocity(body->angularVelocity());
        }
    if (auto* cloneBall = clone->getComponent<BallBehaviour>()) {
        // Set before the clone's Start, which reads it to fix the worth at 1.
        cloneBall->isCopy = true;
        // Hidden copies listed in the clone would belong to this ball; if they stayed, the clone's
        // own DropHiddenCopies would destroy them.
        cloneBall->hiddenCopies.clear();
    }
    clone->setActive(false);
    if (auto* collider = clone->getComponent<pb::Collider>()) collider->setEnabled(false);
    hiddenCopies.emplace_back(clone);
    startRoutine(CopyBallActive(clone));
}

pb::Routine BallBehaviour::CopyBallActive(pb::Ref<pb::GameObject> ball) {
    // The first copy waits 0.1 s. Each copy shown lengthens the wait by 0.1 s, so one made after
    // that waits 0.2 s; BallReset sets it back.
    co_await pb::WaitSeconds{copyTimeSetter};
    pb::GameObject* clone = ball.get();
    if (!clone) co_return;
    // Off the list before it is shown, so that a later reset of this ball does not destroy a copy
    // already in play.
    std::erase(hiddenCopies, ball);
    clone->setActive(true);
    copyTimeSetter += 0.1f;
    // The copy moves for 0.1 s without a collider, then its reference is read again because it may
    // have been destroyed meanwhile.
    co_await pb::WaitSeconds{0.1f};
    if ((clone = ball.get()))
        if (auto* collider = clone->getComponent<pb::Collider>()) collider->setEnabled(true);
}

void BallBehaviour::DropHiddenCopies() {
    for (const auto& copy : hiddenCopies) pb::Destroy(copy.get());
    hiddenCopies.clear();
}

// Worth is 4^(intentedLevel-1) times the factor, cut to a whole number: level 3 with 1.5 gives 16
// * 1.5 = 24. Levels 0 and 1 both start from 1.
void BallBehaviour::MakeMeRainbow(int intentedLevel, float additionValue, float time) {
    if (auto* renderer = gameObject()->getComponent<pb::MeshRenderer>())
        renderer->setSharedMaterial(rainbowMaterial);
    int32_t m = 1;
    // Levels stop at 10, so the worth stops at 4^9.
    for (int k = 2; k <= std::min(intentedLevel, 10); ++k) {
        m *= 4;
        pb::log::debug(std::to_string(m));
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is caught along
    // with negatives.
    if (!(additionValue >= 0)) {
        // One line per run: every rainbow ball of a grant gets the same factor.
        static bool warned = false;
        if (!std::exchange(warned, true))
            pb::log::warn("BallBehaviour: rainbow money factor " + std::to_string(additionValue) +
                          " is negative or not a number; rainbow balls earn nothing");
        additionValue = 0;
    }
    const float product = static_cast<float>(m) * additionValue;
    money = clampMoney(static_cast<double>(product));
    if (!gameObject()->getComponent<RainbowTextureMovement>())
        gameObject()->addComponent<RainbowTextureMovement>();
    invoke("DestroyMe", time, &BallBehaviour::DestroyMe);
}

void BallBehaviour::DestroyMe() {
    // Leaves the queue first, so Throw cannot launch a ball that is shrinking away.
    if (BallThrower* owner = thrower())
        std::erase(owner->pool, pb::Ref<pb::GameObject>(gameObject()));
    DropHiddenCopies();
    pb::engine().tweens().scale(transform(), 0.0f, 0.5f);
    pb::Destroy(gameObject(), 0.5f);
}

void BallBehaviour::GlowEffect() {
    pb::Transform* t = transform();
    if (t->childCount() > 0) t->child(0)->gameObject()->setActive(true);
}

void BallBehaviour::PortalForce(pb::Vec3 direction) {
    // `direction` is not normalised here: a unit vector gives the speed `force`, a longer one
    // more.
    if (pb::Rigidbody* body = rb.get()) body->setVelocity(direction * force);
}
