// Timed input for headless runs, from a JSON file (the format is in README.md): presses, moves,
// releases, keys and drags, each at a moment of game time, fed into the engine's input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/input/Input.h"
#include "platform/math/Vector.h"

namespace app {

class Script {
public:
    struct Step {
        enum class Kind { Down, Move, Up, Key, Drag };
        double t = 0;
        Kind kind = Kind::Down;
        int finger = 0;
        pb::Vec2 position;  // down, move, up; a drag's start
        pb::Vec2 to;        // a drag's end
        double duration = 0;
        pb::Key key = pb::Key::C;
    };

    Script() = default;
    // The steps of `doc`, or nullopt with the reason (one line) in `error`.
    static std::optional<Script> fromJson(const nlohmann::json& doc, std::string& error);
    static std::optional<Script> load(const std::string& path, std::string& error);

    // Called before each frame with the game time that frame will have: pushes the events due
    // by then. A drag presses in its first frame, moves in every later frame, and moves to its
    // end and releases in the first frame that reaches t + duration (never the pressing frame).
    void apply(double frameTime, pb::Input& input);
    // Every step has been applied and no drag is held.
    bool finished() const { return next_ == steps_.size() && drags_.empty(); }
    const std::vector<Step>& steps() const { return steps_; }

private:
    std::vector<Step> steps_;  // in order of t (file order among equal times)
    size_t next_ = 0;
    std::vector<Step> drags_;  // pressed, not yet released
};

}  // namespace app
