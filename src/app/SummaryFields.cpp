/*
 * Builds the JSON summary of a run from a list of named functions. Each function reads its value
 * from the RunInfo when build is called, so the list can be set up before the run has any results.
 */
#include "app/SummaryFields.h"

#include <algorithm>
#include <cmath>

#include "app/Options.h"
#include "pb/core/Engine.h"

namespace app {

namespace {

// Game time to the microsecond, so 2 s reads 2.0 and not 2.0000000000000013.
double roundedSeconds(double t) {
    return std::round(t * 1e6) / 1e6;
}

}  // namespace

SummaryFields SummaryFields::standard() {
    SummaryFields s;
    s.add("seconds", [](const RunInfo& r) { return roundedSeconds(r.engine.time().time()); });
    s.add("frames", [](const RunInfo& r) { return r.frames; });
    s.add("seed", [](const RunInfo& r) { return r.options.seed; });
    s.add("scene", [](const RunInfo& r) { return r.engine.activeSceneName(); });
    s.add("sceneLoads", [](const RunInfo& r) { return r.engine.sceneLoadCount(); });
    s.add("objects", [](const RunInfo& r) { return r.engine.liveObjectCount(); });
    s.add("dataDir", [](const RunInfo& r) { return r.options.dataDir; });
    return s;
}

// A name already in the list gets the new function but keeps its place, so replacing "seed" leaves
// it third in the standard set.
void SummaryFields::add(std::string name, Field field) {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const auto& f) { return f.first == name; });
    if (it != fields_.end())
        it->second = std::move(field);
    else
        fields_.emplace_back(std::move(name), std::move(field));
}

// Starting from object() gives {} rather than null when there are no fields; ordered_json keeps
// the order of the list.
nlohmann::ordered_json SummaryFields::build(const RunInfo& run) const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [name, field] : fields_) out[name] = field(run);
    return out;
}

}  // namespace app
