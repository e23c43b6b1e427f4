// The bot's one finger on the screen: taps, drags and button presses turned into the runtime's
// pointer events, one event a frame, so that the game sees each press, move and release in a
// frame of its own, as it would from a real finger.
#pragma once

#include <deque>
#include <string>

#include "pb/input/Input.h"
#include "pb/math/Vector.h"

namespace pb {
class Engine;
}

namespace bot {

class Finger {
public:
    // Frames a drag moves between its press and its release.
    static constexpr int kDragMoves = 6;

    // Whether a gesture is still under way.
    bool busy() const { return !events_.empty(); }
    // A press and a release at a screen point (pixels from the bottom-left corner).
    void tap(pb::Vec2 screen);
    // A press at `from`, moves to `to` and a release there, all in screen pixels.
    void drag(pb::Vec2 from, pb::Vec2 to);
    // A drag between two board points (z = 0); false when there is no camera to place them.
    bool dragOnBoard(pb::Vec3 from, pb::Vec3 to);
    // A tap on the centre of the first active, interactable button on an object of that name;
    // false when there is none.
    bool press(pb::Engine& engine, const std::string& button);
    // Before each frame: hands the frame's event, if any, to the engine's input.
    void beforeFrame(pb::Engine& engine);

private:
    void add(pb::InputEvent::Type type, pb::Vec2 at);

    std::deque<pb::InputEvent> events_;
};

// A board point in screen pixels through the main camera; false when there is no camera.
bool boardToScreen(pb::Vec3 world, pb::Vec2& screen);

}  // namespace bot
