// Owns every ball by level, keeps the throw queue, throws through the rotating throw slots,
// saves the ball counts every physics step and delivers the ropes the player owns. Every change
// to the owned balls or the set ropes also saves the counts at once, so a purchase, a merge or
// a grant reaches the store together with the counts it changed.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"

namespace pb {
class Collider;
}

class BallThrower : public pb::Behaviour<BallThrower> {
public:
    using BallList = std::vector<pb::Ref<pb::GameObject>>;

    bool canCreate = true;
    bool canCreateRope = false;
    pb::Ref<pb::GameObject> ballPrefab;
    std::vector<pb::Ref<pb::Transform>> spawnPoints;
    std::vector<pb::Ref<pb::Transform>> throwPoints;
    std::vector<pb::Vec3> throwForces;
    std::vector<int> activeIndexes;
    int sortCount = 0;
    BallList pool;
    BallList level1Balls, level2Balls, level3Balls, level4Balls, level5Balls, level6Balls,
        level7Balls, level8Balls, level9Balls, level10Balls;
    int ropeCount = 0;
    pb::Ref<pb::GameObject> ropePrefab;
    pb::Ref<pb::Transform> ropePoint;
    pb::Ref<pb::GameObject> currentRope;
    pb::Ref<pb::GameObject> mergeSpinner;
    int ropeTotalCount = 0;
    int loadedRopeCount = 0;
    std::vector<pb::Ref<pb::GameObject>> ropes;
    bool isFirstReset = false;
    pb::Ref<pb::GameObject> infiniteLoopCircle;
    float infiniteLoopTime = 30;
    bool isInfiniteLoop = false;
    float rainbowAdditionValue = 1;
    float rainbowBallTime = 30;
    int rainbowBallCount = 10;
    bool glowBall = false;
    // Offers of a second top-level ball made after merges; read by the tests.
    int maxBallOffers = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void CreateBall(int count, int level);
    int FindMaxBallIdex() const;
    void IsSettedCurentRope(pb::GameObject* checkRope);
    // The ten level groups in level order: group n - 1 holds the balls of level n. They are
    // the level fields above, looked up by level each time, so a copy reaches its own.
    std::array<std::reference_wrapper<BallList>, 10> BallGroups();
    std::array<std::reference_wrapper<const BallList>, 10> BallGroups() const;
    // The group of a level (1 to 10).
    BallList& group(int level);
    const BallList& group(int level) const;

    // Merging and boosts (filled in by their own work).
    bool MergeCheck() const;
    void MergeBall();
    // Creates the merged ball at once, hidden, and drops it into the board after `time`.
    // `count` is not used.
    pb::Routine CreateMergeBall(int count, int level, float time);
    void SingleMaxBall();
    void CreateMaxBall();
    // Extra balls of the level's ball level, one every 0.1 s around the board's centre. Runs
    // on the advertisement manager: it reads the thrower again after every wait.
    pb::Routine GetBallGift(int giftBallCount);
    void GetDoubleRope();
    void ResetRopes();
    void InfiniteLoop();
    void CreateRainbowBall();
    // Sends a ball into the running loop ring.
    void SendToLoop(pb::GameObject* ball);
    // Ends the loop `infiniteLoopTime` seconds after it started.
    pb::Routine TurnOffInfinteLoop();

    // Lifetime of a merge's spinner and the delay before the merged ball shows.
    static constexpr float kMergeTime = 1.6f;

    // Balls in all, at most; saved counts beyond it are capped, and a board that holds them
    // makes no more (purchases, gifts and grants).
    static constexpr int kMaxBalls = 5000;
    // The balls owned, of every level.
    int OwnedBalls() const;
    // Whether one more ball fits on the board; the first time it does not, one log line.
    bool RoomForABall();
    // Ropes restored at start, at most; a saved count beyond it is capped.
    static constexpr int kMaxRopes = 200;

private:
    bool fullWarned_ = false;
    // Writes the ten ball counts and the set rope count, unless the level is complete.
    void SaveCounts();
    void Throw();
    void DeliverRope();
    // Restores `loaded` - 1 ropes, `loaded` being the saved "LoadedRopeCount".
    void RestoreRopes(int loaded);
    pb::Routine ReopenThrowGate();
    // One extra ball: shown at `at`, grown, then dropped into the board.
    void dropGiftBall(pb::Vec3 at, int level);
    // The collider on the loop ring's first child, if there is one.
    pb::Collider* loopRingCollider() const;
};
