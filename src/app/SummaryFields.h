// The JSON object a headless run prints as its last line. The standard fields describe the run
// (seconds, frames, seed, scene, sceneLoads, objects, dataDir); the game adds its own with add()
// (see registerGameSummaryFields in main.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pb {
class Engine;
}

namespace app {

struct Options;

// What a field may look at: the engine after the run, before it shuts down.
struct RunInfo {
    pb::Engine& engine;
    const Options& options;
    int64_t frames = 0;
};

class SummaryFields {
public:
    using Field = std::function<nlohmann::ordered_json(const RunInfo&)>;

    // The fields every run reports.
    static SummaryFields standard();

    // Adds a field after the others; a field of the same name is replaced in its place.
    void add(std::string name, Field field);
    // The summary, fields in the order they were added.
    nlohmann::ordered_json build(const RunInfo& run) const;

private:
    std::vector<std::pair<std::string, Field>> fields_;
};

}  // namespace app
