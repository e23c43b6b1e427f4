// Timed input for headless runs, from a file of one JSON object a line (the format is in
// README.md): keys, the primary pointer on the board or the screen, rope handles dragged onto
// pins and buttons clicked by name, each at a moment of game time.
//
// Steps run in file order, each in the first frame at or after its time. A handle drag and a
// click take several frames (a gesture); the steps after one wait until the frame after its
// release, so the pointer is never in two places at once.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pb/input/Input.h"
#include "pb/math/Vector.h"

namespace pb {
class Engine;
}

namespace app {

class Script {
public:
    struct Step {
        enum class Kind { Key, Press, Move, Release, DragHandle, Click };
        int line = 0;  // in the file, from 1
        double t = 0;
        Kind kind = Kind::Key;
        pb::Key key = pb::Key::C;
        pb::Vec2 point;                     // press, move, release
        bool screenSpace = false;           // point in screen pixels instead of on the board
        int rope = 0, handle = 0, pin = 0;  // drag-handle
        std::string button;                 // click
    };

    // Where a handle drag starts and ends, in world space.
    struct HandleDrag {
        pb::Vec3 handle;
        pb::Vec3 pin;
    };
    // Finds rope `rope`'s handle `handle` (1 or 2) and pin `pin` of the pin list; nullopt with
    // the reason in `why` when one of them does not exist.
    using HandleFinder =
        std::function<std::optional<HandleDrag>(int rope, int handle, int pin, std::string& why)>;

    // Frames a handle drag moves between its press and its release.
    static constexpr int kDragMoves = 6;

    Script() = default;
    // The steps of `text`, or nullopt with the reason (one line, naming the line) in `error`.
    static std::optional<Script> parse(std::string_view text, std::string& error);
    static std::optional<Script> load(const std::string& path, std::string& error);

    // Appends a step made in code (the app's own player), as if it were the next line; its
    // time should not be before the last step's.
    void add(Step step) { steps_.push_back(std::move(step)); }

    // The game's rope handles and pins; without a finder every handle drag is skipped.
    void setHandleFinder(HandleFinder finder) { findHandle_ = std::move(finder); }

    // Called before each frame with the game time that frame will have: pushes the input
    // events of that frame into the engine's input, reading targets from the scene as it is.
    void apply(double frameTime, pb::Engine& engine);
    // Every step has been applied and no gesture is under way.
    bool finished() const { return next_ == steps_.size() && gesture_.empty(); }
    const std::vector<Step>& steps() const { return steps_; }

private:
    // Starts step `s`; a gesture fills gesture_ with the events of its later frames.
    void start(const Step& s, pb::Engine& engine);

    std::vector<Step> steps_;  // in file order
    size_t next_ = 0;
    // The events of a gesture's remaining frames, one a frame.
    std::deque<pb::InputEvent> gesture_;
    HandleFinder findHandle_;
};

}  // namespace app
