/*
 * Keeps the player's balls and ropes, feeds them into play and saves their counts. Each owned ball
 * stands in the group of its level, which is what gets saved, merged and counted against
 * kMaxBalls, while `pool` is the queue of balls waiting to be thrown. Throw takes from the front
 * of the queue and BallBehaviour::BallReset puts balls back at its end, so play runs in a circle.
 * Merges, gifts and offers add to the groups, and these balls reach the queue only after falling
 * through the board. The flags `canCreate`, `canCreateRope` and `isInfiniteLoop` decide what
 * Update may do next.
 */
#include "balls/BallThrower.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "balls/BallBehaviour.h"
#include "board/Rope.h"
#include "effects/SoundCues.h"
#include "flow/GameManager.h"
#include "flow/PoolManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/TimerUI.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/input/Input.h"
#include "pb/physics/Collider.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/TrailRenderer.h"
#include "pb/services/Services.h"
#include "pb/tween/Tweens.h"
#include "tutorial/TutorialManager.h"

namespace {
// A delivered rope rises from this far below the rope waiting point.
constexpr pb::Vec3 kRopeRise{0, -5, 0};

// Drops a ball made in front of the board: its y goes to -10 over 0.5 s after `delay`. The
// drop ends above the fall trigger; from there the ball falls on under gravity, so it reaches
// the trigger and joins the throw queue instead of hanging below the screen.
void dropIntoBoard(pb::GameObject* ball, float delay) {
    pb::Ref<pb::GameObject> ref(ball);
    pb::engine().tweens().moveY(ball->transform(), -10, 0.5f).setDelay(delay).onComplete([ref] {
        pb::GameObject* dropped = ref.get();
        // A ball destroyed or put to sleep before the drop ends is left alone; turning gravity on
        // would undo the resting state BallReset gave it.
        if (!dropped || !dropped->activeSelf()) return;
        if (auto* body = dropped->getComponent<pb::Rigidbody>()) {
            body->setKinematic(false);
            body->setUseGravity(true);
        }
    });
}

// Each level's group, by level: pointers to the members, not into any one thrower.
constexpr std::array<BallThrower::BallList BallThrower::*, 10> kGroups{
    &BallThrower::level1Balls, &BallThrower::level2Balls, &BallThrower::level3Balls,
    &BallThrower::level4Balls, &BallThrower::level5Balls, &BallThrower::level6Balls,
    &BallThrower::level7Balls, &BallThrower::level8Balls, &BallThrower::level9Balls,
    &BallThrower::level10Balls};

// The groups of `self` (const or not) in level order.
template <typename Self>
auto groupsOf(Self& self) {
    // Expands to one reference per entry of kGroups, so the order of that table is the level
    // order. A const `self` yields references to const lists. They refer into `self` and must not
    // outlive it.
    return [&self]<size_t... I>(std::index_sequence<I...>) {
        return std::array{std::ref(self.*kGroups[I])...};
    }
    (std::make_index_sequence<kGroups.size()>{});
}

size_t groupIndex(int level) {
    assert(level >= 1 && level <= 10 && "balls have levels 1 to 10");
    // Level 1 maps to index 0 and level 10 to 9; where asserts are compiled out, anything outside
    // is held at the nearer end.
    return static_cast<size_t>(std::clamp(level, 1, 10) - 1);
}
}  // namespace

BallThrower::BallList& BallThrower::group(int level) {
    return this->*kGroups[groupIndex(level)];
}

const BallThrower::BallList& BallThrower::group(int level) const {
    return this->*kGroups[groupIndex(level)];
}

std::array<std::reference_wrapper<BallThrower::BallList>, 10> BallThrower::BallGroups() {
    return groupsOf(*this);
}

std::array<std::reference_wrapper<const BallThrower::BallList>, 10> BallThrower::BallGroups()
    const {
    return groupsOf(*this);
}

void BallThrower::Awake() {
    if (ReferansHolder* registry = ReferansHolder::instance.get()) {
        // The first thrower to register stays; a later one does not replace it while it is alive.
        if (!registry->ballThrower.get()) registry->ballThrower = this;
    } else
        pb::log::warn("BallThrower: no reference registry in the scene; nothing can reach it");
}

void BallThrower::Start() {
    // Saved counts come from the store: a negative one is read as none, and the total is
    // held to kMaxBalls so a damaged store cannot flood the board. Everything saved is read
    // before any ball is made, since making a ball saves the counts.
    std::array<int, 10> saved{};
    // With nothing saved, level 1 reads as 1 and the others as 0, so a new game starts with a
    // single ball.
    for (int n = 1; n <= 10; ++n)
        saved[static_cast<size_t>(n - 1)] = pb::prefs().getInt(keys::ballCount(n), n == 1 ? 1 : 0);
    const int savedRopes = pb::prefs().getInt(keys::kLoadedRopeCount, 0);
    int total = 0;
    bool capped = false;
    for (int n = 1; n <= 10; ++n) {
        int count = saved[static_cast<size_t>(n - 1)];
        if (count < 0) {
            pb::log::warn("BallThrower: saved " + keys::ballCount(n) + " is " +
                          std::to_string(count) + "; read as 0");
            count = 0;
        }
        // Compared against the room left, since `total + count` could overflow on a huge saved
        // number. With 5 places left, a saved 8 becomes 5 and higher levels get none.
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

    // Restoring takes its ropes off `ropeCount`, so it comes before deliveries are opened; what
    // remains is still to be delivered.
    RestoreRopes(savedRopes);
    canCreateRope = true;

    // Without a remote manager the boost settings keep the values the thrower already has.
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

// Launches at most one ball per call and goes round the active slots in turn: with `activeIndexes`
// {0, 2} the balls leave from 0, 2, 0, 2. The ball glides to the throw point for 1 s, and only
// then do gravity and the slot's impulse take over.
void BallThrower::Throw() {
    if (!canCreate || activeIndexes.empty()) return;
    // A ball destroyed elsewhere leaves an empty reference behind; it is skipped.
    while (!pool.empty() && !pool.front().get()) pool.erase(pool.begin());
    if (pool.empty()) return;

    const int slots = static_cast<int>(activeIndexes.size());
    // `activeIndexes` may have become shorter since the last throw: a `sortCount` of 3 with 2
    // slots becomes 1.
    if (sortCount >= slots) sortCount = slots - 1;
    if (sortCount < 0) sortCount = 0;

    const int s = activeIndexes[static_cast<size_t>(sortCount)];
    // The order of the tests matters: a negative index cast to size_t would be huge, and the
    // points may be read only after their sizes are checked.
    const bool validSlot = s >= 0 && static_cast<size_t>(s) < spawnPoints.size() &&
                           static_cast<size_t>(s) < throwPoints.size() &&
                           static_cast<size_t>(s) < throwForces.size() &&
                           spawnPoints[static_cast<size_t>(s)].get() &&
                           throwPoints[static_cast<size_t>(s)].get();
    assert(validSlot && "every throw slot names a spawn point, a throw point and a force");
    if (!validSlot) {
        // Passes over an unusable slot but leaves the ball queued and the gate open, so the next
        // call can try the next slot at once.
        sortCount = sortCount + 1 >= slots ? 0 : sortCount + 1;
        return;
    }

    pb::GameObject* ball = pool.front().get();
    // Out of the queue for as long as it is in play; BallReset queues it again.
    pool.erase(pool.begin());
    ball->setActive(true);

    const size_t slot = static_cast<size_t>(s);
    ball->transform()->setPosition(spawnPoints[slot].get()->position());
    // Cleared after the move, or the trail would draw a streak from the ball's old place to the
    // spawn point.
    if (auto* trail = ball->getComponent<pb::TrailRenderer>()) trail->Clear();

    // Copied, so the callback does not need the thrower or its list to exist a second later.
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

    // Closes the gate for 0.1 s, so balls leave one by one instead of one each frame.
    canCreate = false;
    startRoutine(ReopenThrowGate());

    // SendToLoop kills the glide just started and steers the ball to the ring. The ball is already
    // active, so it sets out from the spawn point and not from a random place at the top.
    if (isInfiniteLoop) SendToLoop(ball);
}

pb::Routine BallThrower::ReopenThrowGate() {
    co_await pb::WaitSeconds{0.1f};
    canCreate = true;
}

void BallThrower::FixedUpdate() {
    // Saving on each physics step also catches changes made to the public groups from outside this
    // class.
    SaveCounts();
}

void BallThrower::SaveCounts() {
    // Once the level is complete the wipe has written the next level's counts; keep them.
    if (GameManager* gm = GameManager::instance.get(); gm && gm->levelEnd) return;
    pb::PreferenceStore& store = pb::prefs();
    // Copies and rainbow balls stand in no group, so they are not saved and do not return after a
    // restart.
    for (int n = 1; n <= 10; ++n)
        store.setInt(keys::ballCount(n), static_cast<int32_t>(group(n).size()));
    store.setInt(keys::kLoadedRopeCount, loadedRopeCount);
}

// Makes one rope fewer than `loaded`: 4 gives three ropes here, while 1 and 0 give none.
// Out-of-range counts are brought into 0 to kMaxRopes first.
void BallThrower::RestoreRopes(int loaded) {
    if (loaded > kMaxRopes) {
        pb::log::warn("BallThrower: saved LoadedRopeCount " + std::to_string(loaded) +
                      " is more than a board holds; restoring " + std::to_string(kMaxRopes));
        loaded = kMaxRopes;
    }
    if (loaded < 0) {
        pb::log::warn("BallThrower: saved LoadedRopeCount " + std::to_string(loaded) +
                      " is negative; restoring none");
        loaded = 0;
    }
    pb::GameObject* rope = ropePrefab.get();
    pb::Transform* point = ropePoint.get();
    if (!rope || !point) return;  // a board without a rope template has no ropes to restore
    // The starting rope of the board is the one counted rope not made here.
    for (int i = 0; i < loaded - 1; ++i) {
        // A restored rope uses up one of the ropes still to come, so DeliverRope does not hand it
        // out a second time.
        --ropeCount;
        pb::InstantiateArgs args;
        args.position = point->position() + kRopeRise;
        args.rotation = pb::Quat::identity();
        pb::Instantiate(rope, args);
    }
}

// Hands out one rope at a time. `canCreateRope` stays false from a delivery until
// IsSettedCurentRope is called for that rope or ResetRopes opens it again.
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
    // Remembered so that IsSettedCurentRope can tell this rope from the others.
    currentRope = delivered;
    pb::engine().tweens().move(delivered->transform(), point->position(), 1.0f);
    canCreateRope = false;

    Rope* r = delivered->getComponent<Rope>();
    if (GameManager* gm = GameManager::instance.get(); gm && gm->isTutorial) {
        ReferansHolder* registry = ReferansHolder::instance.get();
        TutorialManager* tutorial = registry ? registry->tutorialManager.get() : nullptr;
        // The tutorial's steps aim at the two handles of the delivered rope, so a rope with fewer
        // than two leaves its targets as they were.
        if (tutorial && r && r->handles.size() >= 2) {
            pb::Transform* first = r->handles[0].get();
            pb::Transform* second = r->handles[1].get();
            tutorial->s2_targetHandle = first ? first->gameObject() : nullptr;
            tutorial->s3_targetHandle = second ? second->gameObject() : nullptr;
        }
    }
    if (isFirstReset && r) r->isFistAfterReset = true;
}

// Only the rope delivered last reopens the delivery, but each call adds one to the saved count.
// Call it once per rope: a second call for the same one would count it twice.
void BallThrower::IsSettedCurentRope(pb::GameObject* checkRope) {
    if (currentRope.refersTo(checkRope)) canCreateRope = true;
    ++loadedRopeCount;
    SaveCounts();
}

// Returns 0 when no ball is owned, so callers must not pass the result to group() unchecked.
int BallThrower::FindMaxBallIdex() const {
    int highest = 0;
    for (int n = 1; n <= 10; ++n)
        if (!group(n).empty()) highest = n;
    return highest;
}

int BallThrower::OwnedBalls() const {
    // Queued and flying balls both count, as they stay in their group. Copies and rainbow balls do
    // not, so they take no room from owned balls.
    size_t owned = 0;
    for (const BallList& balls : BallGroups()) owned += balls.size();
    return static_cast<int>(owned);
}

bool BallThrower::RoomForABall() {
    if (OwnedBalls() < kMaxBalls) return true;
    // The limit may be hit again and again; the flag keeps the log to one line.
    if (!fullWarned_)
        pb::log::warn("BallThrower: the board holds " + std::to_string(kMaxBalls) +
                      " balls; no more are made");
    fullWarned_ = true;
    return false;
}

// Each ball goes into both the queue and the group of its level, then sleeps until Throw wakes it.
// Creation stops early when the board is full, and a count of zero or less makes none.
void BallThrower::CreateBall(int count, int level) {
    assert(level >= 1 && level <= 10 && "balls have levels 1 to 10");
    if (level < 1 || level > 10) return;
    pb::GameObject* prefab = ballPrefab.get();
    if (!prefab) return;
    for (int i = 0; i < count && RoomForABall(); ++i) {
        pb::InstantiateArgs args;
        args.position = pb::Vec3::zero();
        args.rotation = pb::Quat::identity();
        pb::GameObject* ball = pb::Instantiate(prefab, args);
        pool.emplace_back(ball);
        BallBehaviour* behaviour = ball->getComponent<BallBehaviour>();
        // Has to be set before the ball's Start, which derives material and worth from it.
        if (behaviour) behaviour->level = level;
        group(level).emplace_back(ball);
        ball->setActive(false);
        if (glowBall && behaviour) behaviour->GlowEffect();
    }
    SaveCounts();
}

bool BallThrower::MergeCheck() const {
    // Stops at 9 because a merge makes a ball one level higher, and there is no level 11.
    for (int n = 1; n <= 9; ++n)
        if (group(n).size() > 2) return true;
    return false;
}

// Turns three balls of the lowest level that has them into one of the next. With two balls of
// level 1 and four of level 2, three of level 2 go, one stays and a level 3 ball is made. Does
// nothing when no level from 1 to 9 has three.
void BallThrower::MergeBall() {
    int n = 0;
    for (int level = 1; level <= 9 && n == 0; ++level)
        if (group(level).size() >= 3) n = level;
    if (n == 0) return;

    const pb::Vec3 spinnerPlace{0, 0, -6};
    pb::GameObject* spinner = nullptr;
    if (pb::GameObject* prefab = mergeSpinner.get()) {
        pb::InstantiateArgs args;
        args.position = spinnerPlace;
        spinner = pb::Instantiate(prefab, args);
    } else {
        // The merge still happens without its show piece; the balls gather at its place.
        pb::log::warn("BallThrower: no merge spinner set; the merge runs without it");
        spinner = pb::engine().createObject("MergeSpinner");
        spinner->transform()->setPosition(spinnerPlace);
    }

    BallList& balls = group(n);
    pb::Tweens& tweens = pb::engine().tweens();
    for (int i = 0; i < 3; ++i) {
        pb::GameObject* ball = balls[static_cast<size_t>(i)].get();
        if (!ball) continue;
        pb::Transform* t = ball->transform();
        // A throw, drop or loop move still running would pull the ball away from the merge, and
        // its callback would act on it later.
        tweens.kill(t);
        // Without colliders the balls earn nothing and set off no trigger on the way.
        for (pb::Collider* collider : ball->getComponents<pb::Collider>())
            collider->setEnabled(false);
        if (auto* rb = ball->getComponent<pb::Rigidbody>()) rb->setKinematic(false);
        ball->setActive(true);
        t->setParent(spinner->transform(), true);
        // Steps of 2 radians spread the balls almost evenly on a circle of radius 3: about (3, 0),
        // (-1.2, 2.7) and (-2, -2.3). They take 0.3 s to get there, then kMergeTime - 0.25 to
        // close in, so the spinner goes 0.05 s before they would meet.
        const float angle = 2.0f * static_cast<float>(i);
        pb::Ref<pb::Transform> ref = t;
        tweens.localMove(t, {3 * std::cos(angle), 3 * std::sin(angle), 0}, 0.3f).onComplete([ref] {
            if (pb::Transform* moving = ref.get())
                pb::engine().tweens().localMove(moving, pb::Vec3::zero(), kMergeTime - 0.25f);
        });
    }
    // The three balls are its children and go with it.
    pb::Destroy(spinner, kMergeTime);
    // The routine runs up to its first wait at once, so the new ball is already in group n + 1.
    // `balls` is group n, a different list, and stays valid.
    startRoutine(CreateMergeBall(0, n + 1, kMergeTime));
    SoundCues::Play(looks::Sound::MergeRise);

    // Taken out of the queue so Throw cannot launch a ball that is merging. This must precede the
    // erase below, because `taken` refers into `balls`.
    for (int i = 0; i < 3; ++i) {
        const pb::Ref<pb::GameObject>& taken = balls[static_cast<size_t>(i)];
        pool.erase(std::remove(pool.begin(), pool.end(), taken), pool.end());
    }
    balls.erase(balls.begin(), balls.begin() + 3);
    // The merged ball already counts in its group (CreateMergeBall made it).
    SaveCounts();
}

// Works in two halves. Before the wait the ball is made, counted in its group and hidden, so a
// save during the merge already includes it. After the wait it appears with its burst and drops
// in, joining the queue only when it reaches the fall trigger.
pb::Routine BallThrower::CreateMergeBall(int, int level, float time) {
    pb::GameObject* prefab = ballPrefab.get();
    if (!prefab) co_return;
    pb::InstantiateArgs args;
    args.position = pb::Vec3{0, 0, -6};
    args.rotation = pb::Quat::identity();
    pb::GameObject* created = pb::Instantiate(prefab, args);
    BallBehaviour* behaviour = created->getComponent<BallBehaviour>();
    if (behaviour) behaviour->level = level;
    group(level).emplace_back(created);
    created->setActive(false);
    if (glowBall && behaviour) behaviour->GlowEffect();
    pb::Ref<pb::GameObject> ref = created;

    co_await pb::WaitSeconds{time};

    // Read again after the wait, since the ball may have been destroyed meanwhile.
    pb::GameObject* ball = ref.get();
    if (!ball) co_return;
    if (PoolManager* pools = PoolManager::Instance.get())
        pools->GetObjectFromPool<pb::ParticleSystem>("mergeParticle", ball->transform()->position(),
                                                     std::nullopt, 2);
    SoundCues::Play(looks::Sound::MergeBurst);
    ball->setActive(true);
    dropIntoBoard(ball, 0.1f);

    // The first ball of a new top level (from 3 up) earns the offer of a second one.
    bool highest = true;
    for (int above = level + 1; above <= 10; ++above)
        if (!group(above).empty()) highest = false;
    // For a new level 4 ball this needs groups 5 to 10 empty and no other ball in group 4.
    if (highest && level >= 3 && group(level).size() == 1) SingleMaxBall();
}

void BallThrower::SingleMaxBall() {
    ++maxBallOffers;
    if (PopUpManager* popUp = PopUpManager::instance.get())
        popUp->ShowPopUp(AdManager::RewardType::highLevelBall);
    else
        pb::log::warn("BallThrower: no pop-up manager; the high-level ball offer is not shown");
}

void BallThrower::CreateMaxBall() {
    // The granted ball matches the highest level owned now, at the time of the grant, which may
    // differ from the level that brought the offer.
    const int level = FindMaxBallIdex();
    pb::GameObject* prefab = ballPrefab.get();
    if (level < 1 || !prefab) {
        pb::log::warn("BallThrower: a high-level ball was granted with no ball owned; none made");
        return;
    }
    if (!RoomForABall()) return;
    pb::InstantiateArgs args;
    args.position = pb::Vec3{0, 0, -2};
    args.rotation = pb::Quat::identity();
    pb::GameObject* ball = pb::Instantiate(prefab, args);
    BallBehaviour* behaviour = ball->getComponent<BallBehaviour>();
    if (behaviour) behaviour->level = level;
    group(level).emplace_back(ball);
    pb::Tweens& tweens = pb::engine().tweens();
    // Grows from nothing for 1 s, and the drop is delayed by the same second, so the ball starts
    // falling at full size. It is not queued here; the fall trigger does that.
    ball->transform()->setLocalScale(pb::Vec3::zero());
    tweens.scale(ball->transform(), 0.35f, 1.0f);
    dropIntoBoard(ball, 1.0f);
    if (glowBall && behaviour) behaviour->GlowEffect();
    SaveCounts();
}

namespace {

// Remote ball counts beyond what a board holds are held to it; a negative one makes none.
int boostBallCount(int requested, const char* what) {
    if (requested < 0) {
        pb::log::warn(std::string("BallThrower: ") + what + " of " + std::to_string(requested) +
                      " balls asked for; none made");
        return 0;
    }
    if (requested > BallThrower::kMaxBalls) {
        pb::log::warn(std::string("BallThrower: ") + what + " of " + std::to_string(requested) +
                      " balls asked for; making " + std::to_string(BallThrower::kMaxBalls));
        return BallThrower::kMaxBalls;
    }
    return requested;
}

// Only shows the countdown. Each boost is ended by its own wait or timer, so a missing display
// does not change how long it lasts.
void showBoostTimer(float seconds, AdManager::RewardType boost) {
    ReferansHolder* registry = ReferansHolder::instance.get();
    if (TimerUI* timer = registry ? registry->timerUI.get() : nullptr)
        timer->SetTimer(seconds, boost);
    else
        pb::log::warn("BallThrower: no boost timer in the scene; the countdown is not shown");
}

// Where the loop ring and the loop balls take their scale from.
constexpr float kRingWide = 20;
// Used both for the shrink from kRingWide to 1 at the start and for the growth back at the end.
constexpr float kRingShrinkTime = 0.5f;
// Longer than the ring's shrink, so the ring's collider is already on when the first balls are let
// go inside it.
constexpr float kLoopFlightTime = 1;
// Size of the random impulse a ball gets at the centre of the ring.
constexpr float kLoopKick = 5;

}  // namespace

// Drops the gift balls one after another, 0.1 s apart, from a circle of radius 2. Eight balls
// stand 45 degrees apart and take 0.8 s in all.
pb::Routine BallThrower::GetBallGift(int giftBallCount) {
    // This routine belongs to the advertisement manager and outlives the play scene: after
    // every wait the thrower is read again, and a reloaded scene ends the gift.
    pb::Ref<BallThrower> self(this);
    const int count = boostBallCount(giftBallCount, "a ball gift");
    // Also keeps the division below from dividing by zero.
    if (count == 0) co_return;
    // Whole degrees: seven balls get 51 each, so the last stands at 306 and the gap back to the
    // first is 54.
    const int step = 360 / count;
    for (int i = 0; i < count; ++i) {
        const float angle = static_cast<float>(i * step) * pb::kDeg2Rad;
        const pb::Vec3 at{2 * std::cos(angle), 2 * std::sin(angle), -2};
        // Read anew for each ball and held to 10, the highest level a ball can have.
        const int level = std::min(SceneManagement::loadLastIndex(), 10);

        co_await pb::WaitSeconds{0.1f};
        BallThrower* me = self.get();
        if (!me) co_return;
        me->dropGiftBall(at, level);
    }
}

void BallThrower::dropGiftBall(pb::Vec3 at, int level) {
    pb::GameObject* prefab = ballPrefab.get();
    // Room is checked for each ball, so a gift that fills the board stops adding there while its
    // routine runs on.
    if (!prefab || !RoomForABall()) return;
    pb::InstantiateArgs args;
    args.position = at;
    args.rotation = pb::Quat::identity();
    pb::GameObject* ball = pb::Instantiate(prefab, args);
    if (auto* behaviour = ball->getComponent<BallBehaviour>()) behaviour->level = level;
    // Counted and saved at once, though the ball joins the queue only after it has dropped through
    // the board.
    group(level).emplace_back(ball);
    SaveCounts();

    pb::Tweens& tweens = pb::engine().tweens();
    ball->transform()->setLocalScale(pb::Vec3::zero());
    tweens.scale(ball->transform(), BallBehaviour::kScale, 0.75f);
    dropIntoBoard(ball, 1.0f);
}

// Searches from the back of `ropes` and doubles the first rope that is not double yet. Destroyed
// ropes are skipped, and nothing happens when all are double.
void BallThrower::GetDoubleRope() {
    for (auto it = ropes.rbegin(); it != ropes.rend(); ++it) {
        pb::GameObject* go = it->get();
        Rope* rope = go ? go->getComponent<Rope>() : nullptr;
        if (!rope || rope->doubleRope) continue;
        rope->SetMeDouble();
        return;
    }
}

void BallThrower::ResetRopes() {
    for (const auto& r : ropes)
        if (pb::GameObject* go = r.get())
            if (Rope* rope = go->getComponent<Rope>()) rope->ResetMe();
    ropes.clear();
    ropeTotalCount = 0;
    // Opens the delivery even if the last rope was never settled; IsSettedCurentRope may not be
    // called for it any more.
    canCreateRope = true;
    isFirstReset = true;
}

// The collider belongs to the ring's first child, not to the ring object itself. Null when there
// is no ring, child or collider, so callers test the result.
pb::Collider* BallThrower::loopRingCollider() const {
    pb::GameObject* ring = infiniteLoopCircle.get();
    if (!ring || ring->transform()->childCount() == 0) return nullptr;
    return ring->transform()->child(0)->gameObject()->getComponent<pb::Collider>();
}

// Gathers the owned balls inside a closing ring where each hit pays. Rope colliders are off
// meanwhile, and TurnOffInfinteLoop puts things back when the time is up.
void BallThrower::InfiniteLoop() {
    pb::GameObject* ring = infiniteLoopCircle.get();
    if (!ring) {
        pb::log::warn("BallThrower: no loop ring in the scene; the infinite loop does not start");
        return;
    }
    // The queued balls stay inactive; the sending below brings the owned ones in.
    pool.clear();
    // While this is set, Throw passes each ball it launches on to SendToLoop, so a ball that falls
    // out and is queued comes back to the ring.
    isInfiniteLoop = true;

    pb::Tweens& tweens = pb::engine().tweens();
    pb::Transform* ringTransform = ring->transform();
    // A ring still growing away from a loop that just ended must not vanish under this one.
    tweens.kill(ringTransform);
    ringTransform->setLocalScale(pb::Vec3::one() * kRingWide);
    ring->setActive(true);
    // Off while the ring closes in from 20 times its size, so it does not sweep balls along or pay
    // for them. The callback below turns it on at full shrink.
    if (pb::Collider* collider = loopRingCollider()) collider->setEnabled(false);
    pb::Ref<BallThrower> self(this);
    tweens.scale(ringTransform, 1.0f, kRingShrinkTime).onComplete([self] {
        if (BallThrower* me = self.get())
            if (pb::Collider* collider = me->loopRingCollider()) collider->setEnabled(true);
    });

    for (const auto& r : ropes)
        if (pb::GameObject* go = r.get())
            if (Rope* rope = go->getComponent<Rope>()) rope->TurnOffColider();

    for (BallList& balls : BallGroups())
        for (const auto& ball : balls) SendToLoop(ball.get());

    startRoutine(TurnOffInfinteLoop());
}

// Brings a ball to the ring's centre from wherever it is, in flight, asleep or growing, then kicks
// it in a random direction. A null ball, as from a dead reference in a group, is ignored.
void BallThrower::SendToLoop(pb::GameObject* ball) {
    pb::GameObject* ring = infiniteLoopCircle.get();
    if (!ball || !ring) return;
    pb::Transform* t = ball->transform();
    pb::Tweens& tweens = pb::engine().tweens();
    tweens.kill(t);
    // A ball caught growing in or shrinking after an obstacle would keep that scale for good.
    t->setLocalScale(pb::Vec3::one() * BallBehaviour::kScale);
    // A sleeping ball enters at a random x from -5 to 5, above the board at y 10; one in play
    // keeps its place and flies from there.
    if (!ball->activeSelf()) {
        ball->setActive(true);
        t->setPosition({pb::engine().random().range(-5.0f, 5.0f), 10, 0});
        if (auto* trail = ball->getComponent<pb::TrailRenderer>()) trail->Clear();
    }
    // Off during the flight, so the ball passes through whatever lies between it and the centre
    // without earning.
    if (auto* collider = ball->getComponent<pb::Collider>()) collider->setEnabled(false);
    if (auto* body = ball->getComponent<pb::Rigidbody>()) {
        body->setVelocity(pb::Vec3::zero());
        body->setKinematic(true);
        body->setUseGravity(false);
    }

    const pb::Vec3 centre = ring->transform()->position();
    pb::Ref<pb::GameObject> ref(ball);
    tweens.move(t, {centre.x, centre.y, 0}, kLoopFlightTime).onComplete([ref] {
        pb::GameObject* b = ref.get();
        if (!b) return;
        if (auto* collider = b->getComponent<pb::Collider>()) collider->setEnabled(true);
        auto* body = b->getComponent<pb::Rigidbody>();
        if (!body) return;
        body->setKinematic(false);
        body->setUseGravity(true);
        pb::Random& random = pb::engine().random();
        pb::Vec3 direction;
        // A draw of (0, 0) has no direction; draw again.
        while (direction.length() < 1e-3f)
            direction = {random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), 0};
        // Normalising gives each ball the same kick of 5, whatever the length of the draw: (0.3,
        // 0.4) becomes (3, 4).
        body->addImpulse(direction.normalized() * kLoopKick);
    });
}

pb::Routine BallThrower::TurnOffInfinteLoop() {
    showBoostTimer(infiniteLoopTime, AdManager::RewardType::infiniteLoop);
    co_await pb::WaitSeconds{infiniteLoopTime};

    // From here Throw sends balls the ordinary way again.
    isInfiniteLoop = false;
    // With the ring no longer solid, the balls inside fall out under their gravity and reach the
    // queue through the fall trigger.
    if (pb::Collider* collider = loopRingCollider()) collider->setEnabled(false);
    if (pb::GameObject* ring = infiniteLoopCircle.get()) {
        pb::Tweens& tweens = pb::engine().tweens();
        // A shrink still running would switch the collider on again when it ends.
        tweens.kill(ring->transform());
        // The ring is hidden only once it has grown back to kRingWide, and through a Ref because
        // it may be gone by then.
        pb::Ref<pb::GameObject> ringRef(ring);
        tweens.scale(ring->transform(), kRingWide, kRingShrinkTime).onComplete([ringRef] {
            if (pb::GameObject* r = ringRef.get()) r->setActive(false);
        });
    }
    // Only a rope standing on two pins had a collider before the loop; one still waiting for
    // the player would otherwise catch balls at the rope waiting point.
    for (const auto& r : ropes)
        if (pb::GameObject* go = r.get())
            if (Rope* rope = go->getComponent<Rope>(); rope && rope->SetCheck())
                rope->SetCollieder();
}

// Makes short-lived balls worth as much as the highest level owned times the remote factor. They
// go to the end of the queue but into no group, so they cannot be merged or saved and do not count
// against kMaxBalls.
void BallThrower::CreateRainbowBall() {
    pb::GameObject* prefab = ballPrefab.get();
    if (!prefab) return;
    const int count = boostBallCount(rainbowBallCount, "a rainbow grant");
    // May be 0 when no ball is owned; MakeMeRainbow then starts from a worth of 1.
    const int highest = FindMaxBallIdex();
    for (int i = 0; i < count; ++i) {
        pb::InstantiateArgs args;
        args.position = pb::Vec3::zero();
        args.rotation = pb::Quat::identity();
        pb::GameObject* ball = pb::Instantiate(prefab, args);
        pool.emplace_back(ball);
        if (BallBehaviour* behaviour = ball->getComponent<BallBehaviour>()) {
            behaviour->level = 1;
            if (glowBall) behaviour->GlowEffect();
            // Must be set before the ball's Start runs, or Start would replace the rainbow look
            // and worth with those of level 1.
            behaviour->isRainbow = true;
            behaviour->MakeMeRainbow(highest, rainbowAdditionValue, rainbowBallTime);
        }
        ball->setActive(false);
    }
    showBoostTimer(rainbowBallTime, AdManager::RewardType::rainbowBalls);
}
