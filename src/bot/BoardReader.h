// What the bot reads of the board to place ropes: the ropes whose handles wait off the board,
// the free pins, the paths the thrown balls take from their throw points (followed through their
// bounces off the ropes set), and where the balls have been seen lately. From these it chooses
// where each rope goes: across the balls' fall, where no rope already catches them, or where it
// sends them back to the ropes again and again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "pb/math/Vector.h"

namespace pb {
class Engine;
class GameObject;
}  // namespace pb

namespace bot {

class BoardReader {
public:
    // One handle drag: from the handle's place onto a pin.
    struct Placement {
        int rope = 0;    // the rope's index
        int handle = 0;  // 0 or 1
        pb::Vec3 from, to;
    };

    // Ball positions remembered for choosing pins.
    static constexpr size_t kRememberedBalls = 600;
    // Drags of one handle in a level before it is left where it is.
    static constexpr int kDragTries = 3;

    // A new play scene: forgets the plans and the balls seen.
    void newScene();
    // Notes where the thrown balls are now.
    void observe(pb::Engine& engine);
    // The next drag that puts a waiting rope's handle on the board, or nullopt when no handle
    // waits (or none can go anywhere). `rng` breaks ties between equally good pins.
    std::optional<Placement> nextPlacement(pb::Engine& engine, std::mt19937_64& rng);
    // Whether a rope bought now would have somewhere to go: no rope waits or is owed, and two
    // free pins make a rope that catches balls.
    bool roomForRope(pb::Engine& engine) const;
    // Ropes with both handles on pins.
    int setRopes(pb::Engine& engine) const;

private:
    struct Segment {
        pb::Vec3 a, b;
    };
    // Where a thrown ball starts, how fast, and its speed off a rope.
    struct Throw {
        pb::Vec3 at, velocity;
        float speed = 0;
    };
    // How much a rope from `a` to `b` would be hit, given the ropes already set.
    double score(pb::Vec3 a, pb::Vec3 b, const std::vector<Segment>& set,
                 const std::vector<std::vector<pb::Vec3>>& paths) const;
    std::vector<std::vector<pb::Vec3>> throwPaths(pb::Engine& engine) const;
    std::vector<Throw> throwStarts() const;

    std::deque<pb::Vec3> balls_;
    // The pin chosen for a rope's second handle when its first was placed, by rope index.
    std::map<int, int> plannedSecond_;
    std::map<int, int> dragTries_;  // by rope index * 2 + handle
    // Where each rope stood at the last look, by rope index.
    std::map<int, pb::Vec3> ropeSeen_;
};

}  // namespace bot
