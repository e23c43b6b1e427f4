#include "app/Script.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace app {

namespace {

using nlohmann::json;
using Kind = Script::Step::Kind;

// Float comparisons of accumulated frame times against the script's times.
constexpr double kTimeEpsilon = 1e-9;

constexpr std::pair<const char*, pb::Key> kKeys[] = {
    {"C", pb::Key::C}, {"A", pb::Key::A},         {"S", pb::Key::S},
    {"G", pb::Key::G}, {"Space", pb::Key::Space}, {"Escape", pb::Key::Escape},
};

constexpr std::pair<const char*, Kind> kActions[] = {
    {"down", Kind::Down}, {"move", Kind::Move}, {"up", Kind::Up},
    {"key", Kind::Key},   {"drag", Kind::Drag},
};

bool readPoint(const json& v, pb::Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

// Reads one step; returns the reason when it is not a valid step.
std::string readStep(const json& entry, Script::Step& step) {
    if (!entry.is_object()) return "is not an object";
    const json* action = nullptr;
    std::string actionName;
    for (auto& [key, value] : entry.items()) {
        if (key == "t" || key == "finger") continue;
        auto it = std::find_if(std::begin(kActions), std::end(kActions),
                               [&](const auto& a) { return key == a.first; });
        if (it == std::end(kActions))
            return "unknown field '" + key +
                   "' (use t, finger and one of down, move, up, key, drag)";
        if (action) return "has both '" + actionName + "' and '" + key + "'";
        action = &value;
        actionName = key;
        step.kind = it->second;
    }
    if (!action) return "needs one of down, move, up, key, drag";
    if (!entry.contains("t") || !entry["t"].is_number() || entry["t"].get<double>() < 0)
        return "needs \"t\", the game time in seconds (>= 0)";
    step.t = entry["t"].get<double>();
    if (entry.contains("finger")) {
        const json& f = entry["finger"];
        if (!f.is_number_integer() || f.get<int64_t>() < 0 || f.get<int64_t>() > 9)
            return "\"finger\" must be a whole number from 0 to 9";
        step.finger = f.get<int>();
    }
    switch (step.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
            if (!readPoint(*action, step.position))
                return "\"" + actionName + "\" must be [x, y] in screen pixels";
            break;
        case Kind::Key: {
            auto it = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) {
                return action->is_string() && action->get<std::string>() == k.first;
            });
            if (it == std::end(kKeys))
                return "unknown key " + action->dump() + " (use C, A, S, G, Space or Escape)";
            step.key = it->second;
            break;
        }
        case Kind::Drag: {
            if (!action->is_object()) return "\"drag\" must be {\"from\", \"to\", \"duration\"}";
            for (auto& [key, value] : action->items())
                if (key != "from" && key != "to" && key != "duration")
                    return "unknown drag field '" + key + "' (use from, to, duration)";
            if (!action->contains("from") || !readPoint((*action)["from"], step.position))
                return "drag \"from\" must be [x, y] in screen pixels";
            if (!action->contains("to") || !readPoint((*action)["to"], step.to))
                return "drag \"to\" must be [x, y] in screen pixels";
            const json d = action->value("duration", json(0.0));
            if (!d.is_number() || d.get<double>() < 0)
                return "drag \"duration\" must be a number of seconds >= 0";
            step.duration = d.get<double>();
            break;
        }
    }
    return {};
}

pb::Vec2 lerp(pb::Vec2 a, pb::Vec2 b, double u) {
    const float f = static_cast<float>(std::clamp(u, 0.0, 1.0));
    return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

}  // namespace

std::optional<Script> Script::fromJson(const json& doc, std::string& error) {
    if (!doc.is_array()) {
        error = "a script is a JSON array of steps";
        return std::nullopt;
    }
    Script script;
    for (size_t i = 0; i < doc.size(); ++i) {
        Step step;
        if (std::string problem = readStep(doc[i], step); !problem.empty()) {
            error = "step " + std::to_string(i + 1) + " " + problem;
            return std::nullopt;
        }
        script.steps_.push_back(step);
    }
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const Step& a, const Step& b) { return a.t < b.t; });
    return script;
}

std::optional<Script> Script::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "script " + path + ": cannot be read";
        return std::nullopt;
    }
    json doc;
    try {
        doc = json::parse(in);
    } catch (const json::exception& e) {
        error = "script " + path + ": not valid JSON (" + e.what() + ")";
        return std::nullopt;
    }
    auto script = fromJson(doc, error);
    if (!script) error = "script " + path + ": " + error;
    return script;
}

void Script::apply(double frameTime, pb::Input& input) {
    // Drags pressed in an earlier frame move on, and release once they are due.
    for (auto it = drags_.begin(); it != drags_.end();) {
        const double end = it->t + it->duration;
        if (frameTime + kTimeEpsilon >= end) {
            input.pointerMove(it->to, it->finger);
            input.pointerUp(it->to, it->finger);
            it = drags_.erase(it);
        } else {
            const double u = it->duration > 0 ? (frameTime - it->t) / it->duration : 1.0;
            input.pointerMove(lerp(it->position, it->to, u), it->finger);
            ++it;
        }
    }
    while (next_ < steps_.size() && steps_[next_].t <= frameTime + kTimeEpsilon) {
        const Step& s = steps_[next_++];
        switch (s.kind) {
            case Kind::Down:
                input.pointerDown(s.position, s.finger);
                break;
            case Kind::Move:
                input.pointerMove(s.position, s.finger);
                break;
            case Kind::Up:
                input.pointerUp(s.position, s.finger);
                break;
            case Kind::Key:
                input.keyDown(s.key);
                break;
            case Kind::Drag:
                input.pointerDown(s.position, s.finger);
                drags_.push_back(s);
                break;
        }
    }
}

}  // namespace app
