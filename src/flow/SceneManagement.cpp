/*
 * Turns the stored level number into a playable board each time the play scene loads. Awake reads
 * the number, asks layoutPath for a resource, builds it or the first layout of its kind, then
 * hands the matching base prices to the money manager and reports milestone levels. The number
 * lives only in the preference store, so save() has to run before a scene load for the next level
 * to appear.
 */
#include "flow/SceneManagement.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "BuildSettings.h"
#include "economy/IncrementalManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/resources/Resources.h"
#include "pb/services/Services.h"

namespace {

constexpr const char* kOldLayouts = "LevelData/Level";
constexpr const char* kNewLayouts = "LevelDataNew/Level";

// Kept outside the component, so the path can still be read without one; Awake clears it at each
// load.
std::string& builtLayoutPath() {
    static std::string path;
    return path;
}

std::vector<std::string> attributionTokens() {
    std::vector<std::string> tokens;
    std::string_view all = pb::build::kAttributionTokens;
    while (true) {
        size_t cut = all.find(';');
        // Empty pieces are kept, so each token holds its position: "a;;c" gives three entries, the
        // second empty. Position decides the milestone.
        tokens.emplace_back(all.substr(0, cut));
        if (cut == std::string_view::npos) break;
        all.remove_prefix(cut + 1);
    }
    return tokens;
}

}  // namespace

int SceneManagement::loadLastIndex() {
    int n = pb::prefs().getInt(keys::kSceneSaved, 1);
    if (n >= 1) return n;
    // One line per store and bad value: the level number is read many times a frame.
    static const void* warnedStore = nullptr;
    static int warnedValue = 0;
    if (warnedStore != &pb::prefs() || warnedValue != n) {
        warnedStore = &pb::prefs();
        warnedValue = n;
        pb::log::warn(std::string("store: ") + keys::kSceneSaved + " holds " + std::to_string(n) +
                      "; playing level 1");
    }
    return 1;
}

void SceneManagement::save() {
    // Goes through the corrected reading, so a stored -3 counts as level 1 and 2 is written.
    int n = loadLastIndex();
    if (n == INT_MAX) return;  // the last level number there is stays the level
    pb::prefs().setInt(keys::kSceneSaved, n + 1);
}

int SceneManagement::levelMultiplier() {
    return levelMultiplier(loadLastIndex());
}

int SceneManagement::levelMultiplier(int n) {
    // The cap keeps the shift within an int: level 3 gives 1 << 4 = 16, and level 10 and above
    // give 1 << 18 = 262144.
    int capped = std::clamp(n, 1, 10);
    return 1 << (2 * (capped - 1));
}

std::string SceneManagement::layoutPath(int n, int useNewLevels, const LevelOptions& options) {
    n = std::max(n, 1);
    if (useNewLevels == 0) {
        // Cycles through three layouts: level 4 uses 1, level 5 uses 2, and level 6 leaves
        // remainder 0, which stands for 3.
        int k = n % 3;
        if (k == 0) k = 3;
        return kOldLayouts + std::to_string(k);
    }
    if (useNewLevels != 1) return {};
    // Signed 64-bit sizes keep the comparison and subtraction with the int `n` out of unsigned
    // arithmetic.
    const int64_t unique = static_cast<int64_t>(options.uniqueLevels.size());
    const int64_t recurring = static_cast<int64_t>(options.recurringLevels.size());
    if (n <= unique) return kNewLayouts + std::to_string(options.uniqueLevels[n - 1]);
    if (recurring == 0) {
        pb::log::warn("level: no recurring layouts for level " + std::to_string(n) +
                      "; using layout 1");
        return kNewLayouts + std::to_string(1);
    }
    // Counts from the first level after the unique ones. With ten unique and ten recurring
    // entries, level 11 gives 0 and level 23 gives (23 - 10 - 1) % 10 = 2, the third recurring
    // entry.
    const int64_t at = (n - unique - 1) % recurring;
    return kNewLayouts + std::to_string(options.recurringLevels[static_cast<size_t>(at)]);
}

std::string SceneManagement::milestoneToken(int level) {
    static const std::vector<std::string> tokens = attributionTokens();
    if (level < 2 || level > 10 || level % 2 != 0) return {};
    // Level 2 maps to position 0 and level 10 to position 4; a list too short for the level yields
    // an empty token.
    size_t at = static_cast<size_t>(level / 2 - 1);
    return at < tokens.size() ? tokens[at] : std::string{};
}

const std::string& SceneManagement::builtLayout() {
    return builtLayoutPath();
}

void SceneManagement::Awake() {
    // Cleared first, so a load that builds nothing does not report the previous load's layout.
    builtLayoutPath().clear();
    const int n = loadLastIndex();
    const RemoteManager& remote = RemoteManager::current();
    const int mode = remote.useNewLevels;

    if (mode == 0 || mode == 1) {
        std::string path = layoutPath(n, mode, remote.levelOptions);
        pb::Resources& resources = pb::engine().resources();
        // A missing layout is said here, once; a broken one the loader explains first.
        auto build = [&resources](const std::string& p, std::string& why) -> pb::GameObject* {
            if (!resources.exists(p)) {
                why = "not in " + pb::log::quote(resources.rootDir());
                return nullptr;
            }
            pb::GameObject* made = resources.load(p);
            if (!made) why = "unusable";
            return made;
        };
        std::string why;
        pb::GameObject* layout = build(path, why);
        if (!layout) {
            // A level without its board cannot be played; the first layout of the kind always
            // ships. One line says what the level plays on.
            const std::string first = (mode == 0 ? kOldLayouts : kNewLayouts) + std::to_string(1);
            std::string firstWhy;
            // Tried only when it is a different resource: level 4 in mode 0 already asked for
            // layout 1, and a second attempt would repeat the same failure.
            pb::GameObject* fallback = path != first ? build(first, firstWhy) : nullptr;
            const std::string ofLevel = " of level " + std::to_string(n);
            if (fallback) {
                pb::log::warn("level: layout " + path + ofLevel + " cannot be built (" + why +
                              "); using " + first);
                path = first;
                layout = fallback;
            } else if (path != first) {
                pb::log::warn("level: layouts " + path + " (" + why + ") and " + first + " (" +
                              firstWhy + ")" + ofLevel +
                              " cannot be built; the level has no board");
            } else {
                pb::log::warn("level: layout " + path + ofLevel + " cannot be built (" + why +
                              "); the level has no board");
            }
        }
        if (layout) {
            level = pb::Instantiate(layout);
            // Set after any switch to the fallback, so it names what was really built.
            builtLayoutPath() = path;
        }

        const bool old = mode == 0;
        const ReferansHolder* registry = ReferansHolder::instance.get();
        // The registry must have claimed its instance, and its money manager must be set, before
        // this Awake runs. Prices are handed over even when no board could be built.
        if (IncrementalManager* money = registry ? registry->incremenalManager.get() : nullptr) {
            money->baseNewBallPrice =
                old ? remote.oldLevelsBaseBallPrice : remote.newLevelsBaseBallPrice;
            money->baseMergeBallPrice =
                old ? remote.oldLevelsBaseMergePrice : remote.newLevelsBaseMergePrice;
            money->baseNewRopePrice =
                old ? remote.oldLevelsBaseRopePrice : remote.newLevelsBaseRopePrice;
        } else {
            pb::log::warn("level: no money manager registered; base prices stay as they are");
        }
    }

    // Sent at every load of such a level, restarts included.
    if (std::string token = milestoneToken(n); !token.empty()) {
        pb::attribution().trackEvent(token);
    } else if (n <= 10 && n % 2 == 0 && n >= 2) {
        // Reached when a milestone level has no token: with a list of three, levels 8 and 10 end
        // up here.
        pb::log::warn("level: no attribution token for level " + std::to_string(n));
    }
}

// Loads the same scene as RestartScene; which level comes up depends only on the stored number.
void SceneManagement::LoadNextScene() {
    pb::engine().loadScene(kPlayScene);
}

void SceneManagement::RestartScene() {
    pb::engine().loadScene(kPlayScene);
}
