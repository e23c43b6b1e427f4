/*
 * Registers functions that look their component up anew at each call, so a summary field holds no
 * pointer into a scene that may since have been replaced. The money and ball fields share two
 * finders, which fall back on the ReferansHolder registry.
 */
#include "app/GameSummary.h"

#include "balls/BallThrower.h"
#include "economy/IncrementalManager.h"
#include "flow/ReferansHolder.h"
#include "flow/SceneManagement.h"
#include "pb/core/Engine.h"

namespace app {

namespace {

using nlohmann::ordered_json;

constexpr int kBallLevels = 10;

// The registry is asked only when the engine's search finds nothing; without a registry the result
// is null, which callers must check.
IncrementalManager* moneyManager(pb::Engine& engine) {
    if (auto* m = engine.findObjectOfType<IncrementalManager>(true)) return m;
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->incremenalManager.get() : nullptr;
}

BallThrower* thrower(pb::Engine& engine) {
    if (auto* t = engine.findObjectOfType<BallThrower>(true)) return t;
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->ballThrower.get() : nullptr;
}

}  // namespace

void registerGameSummaryFields(SummaryFields& fields) {
    fields.add("level",
               [](const RunInfo&) { return ordered_json(SceneManagement::loadLastIndex()); });
    fields.add("layout", [](const RunInfo&) {
        const std::string& layout = SceneManagement::builtLayout();
        // An empty name becomes JSON null, so no layout cannot be mistaken for a layout's name.
        return layout.empty() ? ordered_json(nullptr) : ordered_json(layout);
    });
    fields.add("money", [](const RunInfo& r) {
        IncrementalManager* m = moneyManager(r.engine);
        return m ? ordered_json(m->money) : ordered_json(nullptr);
    });
    fields.add("earned", [](const RunInfo& r) {
        IncrementalManager* m = moneyManager(r.engine);
        return m ? ordered_json(m->totalMoney) : ordered_json(nullptr);
    });
    fields.add("balls", [](const RunInfo& r) {
        BallThrower* t = thrower(r.engine);
        if (!t) return ordered_json(nullptr);
        ordered_json counts = ordered_json::array();
        // Levels count from 1 and the array from 0: element 0 holds the size of group 1, element 9
        // that of group 10.
        for (int level = 1; level <= kBallLevels; ++level) counts.push_back(t->group(level).size());
        return counts;
    });
    fields.add("ropesSet", [](const RunInfo& r) {
        BallThrower* t = thrower(r.engine);
        return t ? ordered_json(t->loadedRopeCount) : ordered_json(nullptr);
    });
}

}  // namespace app
