#include "balls/BallThrower.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "balls/BallBehaviour.h"
#include "board/Rope.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "tutorial/TutorialManager.h"

namespace {
// A delivered rope rises from this far below the rope waiting point.
constexpr pb::Vec3 kRopeRise{0, -5, 0};
}  // namespace

BallThrower::BallThrower(const BallThrower& o)
    : Behaviour(o),
      canCreate(o.canCreate),
      canCreateRope(o.canCreateRope),
      ballPrefab(o.ballPrefab),
      spawnPoints(o.spawnPoints),
      throwPoints(o.throwPoints),
      throwForces(o.throwForces),
      activeIndexes(o.activeIndexes),
      sortCount(o.sortCount),
      pool(o.pool),
      level1Balls(o.level1Balls),
      level2Balls(o.level2Balls),
      level3Balls(o.level3Balls),
      level4Balls(o.level4Balls),
      level5Balls(o.level5Balls),
      level6Balls(o.level6Balls),
      level7Balls(o.level7Balls),
      level8Balls(o.level8Balls),
      level9Balls(o.level9Balls),
      level10Balls(o.level10Balls),
      ropeCount(o.ropeCount),
      ropePrefab(o.ropePrefab),
      ropePoint(o.ropePoint),
      currentRope(o.currentRope),
      mergeSpinner(o.mergeSpinner),
      ropeTotalCount(o.ropeTotalCount),
      loadedRopeCount(o.loadedRopeCount),
      ropes(o.ropes),
      isFirstReset(o.isFirstReset),
      infiniteLoopCircle(o.infiniteLoopCircle),
      infiniteLoopTime(o.infiniteLoopTime),
      isInfiniteLoop(o.isInfiniteLoop),
      rainbowAdditionValue(o.rainbowAdditionValue),
      rainbowBallTime(o.rainbowBallTime),
      rainbowBallCount(o.rainbowBallCount),
      glowBall(o.glowBall) {
    if (!o.BallGroups.empty()) bindGroups();
}

void BallThrower::bindGroups() {
    BallGroups = {&level1Balls, &level2Balls, &level3Balls, &level4Balls, &level5Balls,
                  &level6Balls, &level7Balls, &level8Balls, &level9Balls, &level10Balls};
}

void BallThrower::Awake() {
    if (ReferansHolder* registry = ReferansHolder::instance.get())
        registry->ballThrower = this;
    else
        pb::log::warn("BallThrower: no reference registry in the scene; nothing can reach it");
}

void BallThrower::Start() {
    bindGroups();

    // Saved counts come from the store: a negative one is read as none, and the total is
    // held to kMaxBalls so a damaged store cannot flood the board.
    int total = 0;
    bool capped = false;
    for (int n = 1; n <= 10; ++n) {
        int count = pb::prefs().getInt(keys::ballCount(n), n == 1 ? 1 : 0);
        if (count < 0) {
            pb::log::warn("BallThrower: saved " + keys::ballCount(n) + " is " +
                          std::to_string(count) + "; read as 0");
            count = 0;
        }
        if (count > kMaxBalls - total) {
            count = kMaxBalls - total;
            capped = true;
        }
        total += count;
        CreateBall(count, n);
    }
    if (capped)
        pb::log::warn("BallThrower: saved ball counts exceed " + std::to_string(kMaxBalls) +
                      " balls; the rest are dropped");

    RestoreRopes();
    canCreateRope = true;

    if (RemoteManager* remote = RemoteManager::instance.get()) {
        rainbowBallTime = remote->rainbowBallsActiveTime;
        rainbowAdditionValue = remote->rainbowBallExtraMoney;
        infiniteLoopTime = remote->infiniteLoopActiveTime;
        rainbowBallCount = remote->rainbowBallAmount;
    }
}

void BallThrower::Update() {
    Throw();
    DeliverRope();
    pb::Input& input = pb::engine().input();
    if (input.getKeyDown(pb::Key::A)) InfiniteLoop();
    if (input.getKeyDown(pb::Key::S)) CreateRainbowBall();
}

void BallThrower::Throw() {
    if (!canCreate || activeIndexes.empty()) return;
    // A ball destroyed elsewhere leaves an empty reference behind; it is skipped.
    while (!pool.empty() && !pool.front().get()) pool.erase(pool.begin());
    if (pool.empty()) return;

    const int slots = static_cast<int>(activeIndexes.size());
    if (sortCount >= slots) sortCount = slots - 1;
    if (sortCount < 0) sortCount = 0;

    const int s = activeIndexes[static_cast<size_t>(sortCount)];
    const bool validSlot = s >= 0 && static_cast<size_t>(s) < spawnPoints.size() &&
                           static_cast<size_t>(s) < throwPoints.size() &&
                           static_cast<size_t>(s) < throwForces.size() &&
                           spawnPoints[static_cast<size_t>(s)].get() &&
                           throwPoints[static_cast<size_t>(s)].get();
    assert(validSlot && "every throw slot names a spawn point, a throw point and a force");
    if (!validSlot) {
        sortCount = sortCount + 1 >= slots ? 0 : sortCount + 1;
        return;
    }

    pb::GameObject* ball = pool.front().get();
    pool.erase(pool.begin());
    ball->setActive(true);

    const size_t slot = static_cast<size_t>(s);
    ball->transform()->setPosition(spawnPoints[slot].get()->position());
    if (auto* trail = ball->getComponent<pb::TrailRenderer>()) trail->Clear();

    const pb::Vec3 impulse = throwForces[slot];
    pb::Ref<pb::GameObject> ballRef(ball);
    pb::engine()
        .tweens()
        .move(ball->transform(), throwPoints[slot].get()->position(), 1.0f)
        .setEase(pb::Ease::Linear)
        .onComplete([ballRef, impulse] {
            pb::GameObject* b = ballRef.get();
            if (!b) return;
            if (auto* body = b->getComponent<pb::Rigidbody>()) {
                body->setKinematic(false);
                body->setUseGravity(true);
                body->addImpulse(impulse);
            }
        });

    ++sortCount;
    if (sortCount >= slots) sortCount = 0;

    canCreate = false;
    startRoutine(ReopenThrowGate());

    if (isInfiniteLoop) SendToLoop(ball);
}

pb::Routine BallThrower::ReopenThrowGate() {
    co_await pb::WaitSeconds{0.1f};
    canCreate = true;
}

void BallThrower::FixedUpdate() {
    // Once the level is complete the wipe has written the next level's counts; keep them.
    if (GameManager* gm = GameManager::instance.get(); gm && gm->levelEnd) return;
    if (BallGroups.size() != 10) return;
    pb::PreferenceStore& store = pb::prefs();
    for (int n = 1; n <= 10; ++n)
        store.setInt(keys::ballCount(n), static_cast<int32_t>(group(n).size()));
    store.setInt(keys::kLoadedRopeCount, loadedRopeCount);
}

void BallThrower::RestoreRopes() {
    int loaded = pb::prefs().getInt(keys::kLoadedRopeCount, 0);
    if (loaded > kMaxRopes) {
        pb::log::warn("BallThrower: saved LoadedRopeCount " + std::to_string(loaded) +
                      " is more than a board holds; restoring " + std::to_string(kMaxRopes));
        loaded = kMaxRopes;
    }
    pb::GameObject* rope = ropePrefab.get();
    pb::Transform* point = ropePoint.get();
    if (!rope || !point) return;  // a board without a rope template has no ropes to restore
    // The starting rope of the board is the one counted rope not made here.
    for (int i = 0; i < loaded - 1; ++i) {
        --ropeCount;
        pb::InstantiateArgs args;
        args.position = point->position() + kRopeRise;
        args.rotation = pb::Quat::identity();
        pb::Instantiate(rope, args);
    }
}

void BallThrower::DeliverRope() {
    if (!canCreateRope || ropeCount <= 0) return;
    pb::GameObject* rope = ropePrefab.get();
    pb::Transform* point = ropePoint.get();
    if (!rope || !point) return;

    --ropeCount;
    pb::InstantiateArgs args;
    args.position = point->position() + kRopeRise;
    args.rotation = pb::Quat::identity();
    pb::GameObject* delivered = pb::Instantiate(rope, args);
    currentRope = delivered;
    pb::engine().tweens().move(delivered->transform(), point->position(), 1.0f);
    canCreateRope = false;

    Rope* r = delivered->getComponent<Rope>();
    if (GameManager* gm = GameManager::instance.get(); gm && gm->isTutorial) {
        ReferansHolder* registry = ReferansHolder::instance.get();
        TutorialManager* tutorial = registry ? registry->tutorialManager.get() : nullptr;
        if (tutorial && r && r->handles.size() >= 2) {
            pb::Transform* first = r->handles[0].get();
            pb::Transform* second = r->handles[1].get();
            tutorial->s2_targetHandle = first ? first->gameObject() : nullptr;
            tutorial->s3_targetHandle = second ? second->gameObject() : nullptr;
        }
    }
    if (isFirstReset && r) r->isFistAfterReset = true;
}

void BallThrower::IsSettedCurentRope(pb::GameObject* checkRope) {
    if (currentRope.refersTo(checkRope)) canCreateRope = true;
    ++loadedRopeCount;
}

int BallThrower::FindMaxBallIdex() const {
    int highest = 0;
    for (size_t i = 0; i < BallGroups.size(); ++i)
        if (!BallGroups[i]->empty()) highest = static_cast<int>(i) + 1;
    return highest;
}

void BallThrower::CreateBall(int count, int level) {
    assert(level >= 1 && level <= 10 && "balls have levels 1 to 10");
    if (level < 1 || level > 10) return;
    if (BallGroups.empty()) bindGroups();
    pb::GameObject* prefab = ballPrefab.get();
    if (!prefab) return;
    for (int i = 0; i < count; ++i) {
        pb::InstantiateArgs args;
        args.position = pb::Vec3::zero();
        args.rotation = pb::Quat::identity();
        pb::GameObject* ball = pb::Instantiate(prefab, args);
        pool.emplace_back(ball);
        BallBehaviour* behaviour = ball->getComponent<BallBehaviour>();
        if (behaviour) behaviour->level = level;
        group(level).emplace_back(ball);
        ball->setActive(false);
        if (glowBall && behaviour) behaviour->GlowEffect();
    }
}

bool BallThrower::MergeCheck() const {
    for (size_t i = 0; i < 9 && i < BallGroups.size(); ++i)
        if (BallGroups[i]->size() > 2) return true;
    return false;
}

// Merging and the boosts come with their own work; until then each call only notes itself.
void BallThrower::MergeBall() {
    pb::log::debug("BallThrower: MergeBall is not available yet");
}
void BallThrower::SingleMaxBall() {
    pb::log::debug("BallThrower: SingleMaxBall is not available yet");
}
void BallThrower::CreateMaxBall() {
    pb::log::debug("BallThrower: CreateMaxBall is not available yet");
}
void BallThrower::GetDoubleRope() {
    pb::log::debug("BallThrower: GetDoubleRope is not available yet");
}
void BallThrower::ResetRopes() {
    pb::log::debug("BallThrower: ResetRopes is not available yet");
}
void BallThrower::InfiniteLoop() {
    pb::log::debug("BallThrower: InfiniteLoop is not available yet");
}
void BallThrower::CreateRainbowBall() {
    pb::log::debug("BallThrower: CreateRainbowBall is not available yet");
}
void BallThrower::SendToLoop(pb::GameObject*) {
    pb::log::debug("BallThrower: SendToLoop is not available yet");
}
