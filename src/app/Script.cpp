/*
 * Reads a script of timed input steps, one JSON object per line, and replays it into the engine's
 * input as the game runs. Parsing checks every step up front and stops at the first bad line, so a
 * script that loads has only well-formed steps. During the run, apply() is given the time of a
 * frame and starts the steps that are due, in script order. Drags and clicks need several frames:
 * their first event goes out at once and the rest wait in gesture_, which holds back later steps
 * until it is empty. A step whose target cannot be found is logged and skipped.
 */
#include "app/Script.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/SceneObjects.h"
#include "pb/core/Engine.h"
#include "pb/core/JsonText.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/RectTransform.h"

namespace app {

namespace {

using nlohmann::json;
using Kind = Script::Step::Kind;

// Float comparisons of accumulated frame times against the script's times.
constexpr double kTimeEpsilon = 1e-9;

// The names a "key" step accepts; they are matched exactly, so case matters.
constexpr std::pair<const char*, pb::Key> kKeys[] = {
    {"C", pb::Key::C}, {"A", pb::Key::A}, {"S", pb::Key::S},
    {"G", pb::Key::G}, {"F", pb::Key::F}, {"Space", pb::Key::Space},
};

struct ActionSpec {
    const char* name;
    Kind kind;
    // An initializer_list does not own its elements; these stay valid because their arrays live as
    // long as kActions does.
    std::initializer_list<const char*> fields;  // besides "t" and "action"
};
const ActionSpec kActions[] = {
    {"key", Kind::Key, {"key"}},
    {"press", Kind::Press, {"x", "y", "space"}},
    {"move", Kind::Move, {"x", "y", "space"}},
    {"release", Kind::Release, {"x", "y", "space"}},
    {"drag-handle", Kind::DragHandle, {"rope", "handle", "pin"}},
    {"click", Kind::Click, {"button"}},
};

std::string actionNames() {
    std::string names;
    for (const ActionSpec& a : kActions) names += std::string(names.empty() ? "" : ", ") + a.name;
    return names;
}

// Accepts only JSON integers that fit an int, so 2.0 is refused although its value is whole. `out`
// is left alone on failure.
bool readInt(const json& v, int& out) {
    if (!v.is_number_integer()) return false;
    // The unsigned case comes first because reading such a value as int64_t could wrap:
    // 18446744073709551615 would become -1 and pass the range test below.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) return false;
    } else if (v.get<int64_t>() < INT_MIN || v.get<int64_t>() > INT_MAX) {
        return false;
    }
    out = v.get<int>();
    return true;
}

// Reads one step; returns the reason when it is not a valid step.
std::string readStep(const json& entry, Script::Step& step) {
    if (!entry.is_object()) return "is not a JSON object";
    if (!entry.contains("action")) return "needs \"action\" (" + actionNames() + ")";
    const json& action = entry["action"];
    if (!action.is_string()) return "\"action\" must be a string (" + actionNames() + ")";
    const std::string name = action.get<std::string>();
    const ActionSpec* spec = nullptr;
    for (const ActionSpec& a : kActions)
        if (name == a.name) spec = &a;
    if (!spec) return "unknown action " + pb::log::quote(name) + " (use " + actionNames() + ")";
    step.kind = spec->kind;

    // Unknown fields are refused rather than ignored, so a misspelt "spcae" is reported instead of
    // silently leaving the step in its default space. This runs before the checks for missing
    // fields, so a misspelt required field is reported as unknown.
    for (auto& [key, value] : entry.items()) {
        if (key == "t" || key == "action") continue;
        if (std::none_of(spec->fields.begin(), spec->fields.end(),
                         [&key = key](const char* f) { return key == f; }))
            return "unknown field " + pb::log::quote(key) + " for action '" + name + "'";
    }
    // `entry` is const, and operator[] on a const json object must not be used with a missing key,
    // so a contains() test comes before each lookup here and below.
    if (!entry.contains("t")) return "needs \"t\", the game time in seconds";
    // Written as a negated >= so that a NaN would be refused too.
    if (!entry["t"].is_number() || !(entry["t"].get<double>() >= 0))
        return "\"t\" must be a number of seconds >= 0";
    step.t = entry["t"].get<double>();

    switch (step.kind) {
        case Kind::Key: {
            if (!entry.contains("key")) return "needs \"key\" (C, A, S, G or Space)";
            const json& k = entry["key"];
            // The is_string() test must come first, since get<std::string>() throws on any other
            // type. A key given as 5 therefore matches nothing and is reported as unknown.
            auto it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& known) {
                return k.is_string() && k.get<std::string>() == known.first;
            });
            if (it == std::end(kKeys))
                return "unknown key " + pb::log::quote(k.dump()) + " (C, A, S, G or Space)";
            step.key = it->second;
            break;
        }
        case Kind::Press:
        case Kind::Move:
        case Kind::Release: {
            for (const char* axis : {"x", "y"}) {
                if (!entry.contains(axis)) return std::string("needs \"") + axis + "\"";
                if (!entry[axis].is_number())
                    return std::string("\"") + axis + "\" must be a number";
            }
            step.point = {entry["x"].get<float>(), entry["y"].get<float>()};
            // A number can be finite as a double and still overflow a float: 1e39 is valid JSON
            // but becomes infinity here.
            if (!std::isfinite(step.point.x) || !std::isfinite(step.point.y))
                return "\"x\" and \"y\" must be finite";
            if (entry.contains("space")) {
                const json& space = entry["space"];
                if (!space.is_string() ||
                    (space.get<std::string>() != "screen" && space.get<std::string>() != "board"))
                    return "\"space\" must be \"board\" or \"screen\"";
                step.screenSpace = space.get<std::string>() == "screen";
            }
            break;
        }
        case Kind::DragHandle: {
            // Pairs each field with the member it fills. Only the integer range is checked here;
            // whether the rope, handle and pin exist is known only when the step starts.
            const std::pair<const char*, int*> fields[] = {
                {"rope", &step.rope}, {"handle", &step.handle}, {"pin", &step.pin}};
            for (auto [field, out] : fields) {
                if (!entry.contains(field)) return std::string("needs \"") + field + "\"";
                if (!readInt(entry[field], *out))
                    return std::string("\"") + field + "\" must be a whole number";
            }
            break;
        }
        case Kind::Click: {
            if (!entry.contains("button")) return "needs \"button\", the button object's name";
            if (!entry["button"].is_string()) return "\"button\" must be a string";
            step.button = entry["button"].get<std::string>();
            break;
        }
    }
    return {};
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

pb::Vec2 lerp(pb::Vec2 a, pb::Vec2 b, float u) {
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

// Every scripted pointer event uses finger 0, so presses, drags and clicks all act as one and the
// same finger.
pb::InputEvent event(pb::InputEvent::Type type, pb::Vec2 at) {
    pb::InputEvent e;
    e.type = type;
    e.fingerId = 0;
    e.position = at;
    return e;
}

std::string where(const Script::Step& s) {
    return "script line " + std::to_string(s.line) + ": ";
}

// A board point (z = 0) in screen pixels through the main camera.
std::optional<pb::Vec2> boardToScreen(pb::Vec3 world) {
    const pb::Camera* camera = pb::Camera::main();
    if (!camera) return std::nullopt;
    const pb::Vec3 screen = camera->worldToScreenPoint(world);
    return pb::Vec2{screen.x, screen.y};
}

// The first active, interactable button on an object of that name.
pb::Button* findButton(pb::Engine& engine, const std::string& name) {
    pb::Button* found = nullptr;
    forEachSceneObject(engine, [&](pb::GameObject* go) {
        if (go->name() != name || !go->activeInHierarchy()) return false;
        for (pb::Button* b : go->getComponents<pb::Button>()) {
            if (b->isActiveAndEnabled() && b->interactable()) {
                found = b;
                return true;
            }
        }
        return false;
    });
    return found;
}

}  // namespace

// Gives the whole script or nothing: the first bad line fills `error` and drops the steps read so
// far. Text with only blank lines gives a script with no steps.
std::optional<Script> Script::parse(std::string_view text, std::string& error) {
    Script script;
    int lineNumber = 0;
    size_t begin = 0;
    // The test is <= so that the text after the last newline is visited even when empty. For
    // "a\n", of size 2, the second pass starts at 2, finds an empty line and moves begin to 3,
    // which ends the loop.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        // Counted before blank lines are skipped, so the numbers in messages match those of an
        // editor.
        ++lineNumber;
        if (blank(line)) continue;
        const pb::jsontext::Result entry = pb::jsontext::parse(line);
        std::string problem = entry.error;
        Step step;
        step.line = lineNumber;
        if (problem.empty()) problem = readStep(entry.value, step);
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return std::nullopt;
        }
        script.steps_.push_back(std::move(step));
    }
    return script;
}

std::optional<Script> Script::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "script " + path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto script = parse(text.str(), error);
    if (!script) error = "script " + path + " " + error;
    return script;
}

// Expects to be called once per frame, since each call sends at most one waiting gesture event.
// Frame times should not go backwards: next_ only moves forward, and a started step is never
// replayed.
void Script::apply(double frameTime, pb::Engine& engine) {
    // A frame that belongs to a gesture carries only its event.
    if (!gesture_.empty()) {
        engine.input().push(gesture_.front());
        gesture_.pop_front();
        return;
    }
    // Steps are taken in script order, not sorted by time: with t 2 followed by t 1, the second
    // waits for the first and starts in the same frame. Several due steps may start in one frame,
    // but the loop ends as soon as one leaves events in gesture_. Steps that fall due meanwhile
    // are not lost; they start late, on the first frame after the gesture's last event.
    while (gesture_.empty() && next_ < steps_.size() && steps_[next_].t <= frameTime + kTimeEpsilon)
        start(steps_[next_++], engine);
}

void Script::start(const Step& s, pb::Engine& engine) {
    using Type = pb::InputEvent::Type;
    pb::Input& input = engine.input();
    switch (s.kind) {
        case Kind::Key:
            input.keyDown(s.key);
            return;
        case Kind::Press:
        case Kind::Move:
        case Kind::Release: {
            std::optional<pb::Vec2> at =
                s.screenSpace ? std::optional(s.point) : boardToScreen({s.point.x, s.point.y, 0});
            if (!at) {
                pb::log::warn(where(s) + "no main camera to place a board point; step skipped");
                return;
            }
            const Type type = s.kind == Kind::Press  ? Type::PointerDown
                              : s.kind == Kind::Move ? Type::PointerMove
                                                     : Type::PointerUp;
            input.push(event(type, *at));
            return;
        }
        case Kind::DragHandle: {
            // This reason stands when no handle finder is set; otherwise the finder replaces it
            // when it fails.
            std::string why = "no ropes in this run";
            std::optional<HandleDrag> drag;
            if (findHandle_) drag = findHandle_(s.rope, s.handle, s.pin, why);
            if (!drag) {
                pb::log::warn(where(s) + why + "; drag skipped");
                return;
            }
            // Both ends are fixed when the drag starts, so the pointer does not follow a handle,
            // pin or camera that moves during the gesture.
            const std::optional<pb::Vec2> from = boardToScreen(drag->handle);
            const std::optional<pb::Vec2> to = boardToScreen(drag->pin);
            if (!from || !to) {
                pb::log::warn(where(s) + "no main camera to place the handle; drag skipped");
                return;
            }
            // The press goes out in this frame; the moves and the release follow one per frame, so
            // the drag takes kDragMoves + 1 further frames.
            input.push(event(Type::PointerDown, *from));
            // Counting from 1 skips a move at the start point, where the press already is, and
            // makes the last fraction exactly 1, so the pointer reaches the pin before the
            // release. With 4 moves the fractions would be 0.25, 0.5, 0.75 and 1.
            for (int i = 1; i <= kDragMoves; ++i)
                gesture_.push_back(
                    event(Type::PointerMove, lerp(*from, *to, static_cast<float>(i) / kDragMoves)));
            gesture_.push_back(event(Type::PointerUp, *to));
            return;
        }
        case Kind::Click: {
            pb::Button* button = findButton(engine, s.button);
            if (!button) {
                pb::log::warn(where(s) + "no active, interactable button " +
                              pb::log::quote(s.button) + "; click skipped");
                return;
            }
            auto* rect = button->gameObject()->getComponent<pb::RectTransform>();
            if (!rect) {
                pb::log::warn(where(s) + "button " + pb::log::quote(s.button) +
                              " has no RectTransform to click; click skipped");
                return;
            }
            const pb::Vec2 at = pb::canvasToScreen(rect->worldRect().center());
            input.push(event(Type::PointerDown, at));
            // The release waits for the next frame, so press and release never arrive together. It
            // uses the point worked out at the press, even if the button has moved since.
            gesture_.push_back(event(Type::PointerUp, at));
            return;
        }
    }
}

}  // namespace app
