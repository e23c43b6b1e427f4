/*
 * Fills the game's tunable values from remote configuration, putting a built-in default in place
 * of a timing, amount or factor that is out of range. Awake calls readFrom, which checks the
 * numbers key by key and hands the two JSON records to their parsers. An unusable layout record is
 * dropped as a whole, while a stage target list is repaired entry by entry. When no holder lives,
 * current() serves an object filled by the same readFrom from an empty configuration, so both
 * routes share one set of defaults.
 */
#include "flow/RemoteManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/GameManager.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/JsonText.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

namespace {

// An array of 32-bit integers under `name`, or nothing when the field is absent, not an array
// or holds anything but integers in range.
std::optional<std::vector<int>> intArray(const nlohmann::json& record, const char* name) {
    auto it = record.find(name);
    if (it == record.end() || !it->is_array()) return std::nullopt;
    std::vector<int> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        // Unsigned has to be tested first: the JSON library also reports unsigned numbers as
        // integers, and one above the int64_t range would wrap in the branch below. 3000000000
        // lands here and is refused as larger than INT_MAX.
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(INT_MAX)) return std::nullopt;
            out.push_back(static_cast<int>(u));
        } else if (v.is_number_integer()) {
            auto i = v.get<int64_t>();
            if (i < INT_MIN || i > INT_MAX) return std::nullopt;
            out.push_back(static_cast<int>(i));
        } else {
            // One wrong entry rejects the whole array, so positions never shift; 1.0 counts as
            // wrong too, because it parses as a float.
            return std::nullopt;
        }
    }
    return out;
}

// The record's object, or nothing with the reason in `why`.
std::optional<nlohmann::json> parseObject(std::string_view json, std::string& why) {
    // `why` is written only on failure, phrased to follow "is" in the callers' log lines.
    pb::jsontext::Result parsed = pb::jsontext::parse(json);
    if (!parsed.ok()) {
        why = parsed.error;
        return std::nullopt;
    }
    if (!parsed.value.is_object()) {
        why = std::string("a JSON ") + parsed.value.type_name() + ", not an object";
        return std::nullopt;
    }
    return std::move(parsed.value);
}

// The default texts are ours: they always parse.
LevelOptions defaultLevelOptions() {
    std::string why;
    // The optionals are dereferenced unchecked, so an edit to the constant must keep it an object
    // with both arrays, holding only integers that fit an int.
    auto j = parseObject(kDefaultLevelOptionsJson, why);
    return LevelOptions{*intArray(*j, "uniqueLevels"), *intArray(*j, "recurringLevels")};
}

// Same unchecked reading as above; basePrice must also stay non-empty, since parseEconomyOptions
// indexes its last entry.
EconomyOptions defaultEconomyOptions() {
    std::string why;
    auto j = parseObject(kDefaultEconomyOptionsJson, why);
    EconomyOptions e;
    e.basePrice = *intArray(*j, "basePrice");
    return e;
}

// %g keeps six significant digits and drops trailing zeros: 0.5 prints as 0.5 and 1000000 as
// 1e+06. The result always fits the 32 characters.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void warnOutOfRange(const char* key, double got, const char* wanted, double used) {
    pb::log::warn(std::string("remote: ") + key + " " + number(got) + " is not " + wanted +
                  "; using the default " + number(used));
}

// Seconds between two recurring events: zero or below would fire them every frame.
float frequency(const pb::RemoteConfig& config, const char* key, float defaultValue) {
    const float v = config.getFloat(key, defaultValue);
    // Written as a test for the good case, so a NaN fails the comparison and takes the default as
    // well; duration and factor do the same.
    if (v > 0) return v;
    warnOutOfRange(key, v, "a number of seconds above 0", defaultValue);
    return defaultValue;
}

// Seconds that a boost lasts or a wait takes: zero is allowed, below zero is not.
float duration(const pb::RemoteConfig& config, const char* key, float defaultValue) {
    const float v = config.getFloat(key, defaultValue);
    if (v >= 0) return v;
    warnOutOfRange(key, v, "a number of seconds of 0 or more", defaultValue);
    return defaultValue;
}

// Money, prices, counts and the rainbow earnings factor: zero or more.
int amount(const pb::RemoteConfig& config, const char* key, int defaultValue) {
    const int v = config.getInt(key, defaultValue);
    if (v >= 0) return v;
    warnOutOfRange(key, v, "an amount of 0 or more", defaultValue);
    return defaultValue;
}

float factor(const pb::RemoteConfig& config, const char* key, float defaultValue) {
    const float v = config.getFloat(key, defaultValue);
    if (v >= 0) return v;
    warnOutOfRange(key, v, "a factor of 0 or more", defaultValue);
    return defaultValue;
}

}  // namespace

// Only the first holder takes the slot and survives scene loads. A later one still reads the
// configuration, but into its own fields, which readers going through `instance` do not see.
void RemoteManager::Awake() {
    if (!instance.get()) {
        instance = this;
        pb::engine().dontDestroyOnLoad(gameObject());
    }
    readFrom(pb::remoteConfig());
}

// Sets every field, so a second call leaves nothing over from the first. The fallbacks that count
// are the ones written here, not the member initialisers: without a remote value tutorialMode
// becomes 1, although the member starts at 0.
void RemoteManager::readFrom(const pb::RemoteConfig& config) {
    namespace r = keys::remote;
    interstitialFrequency = frequency(config, r::kInterstitialFrequency, 90);
    doubleIncomeActiveTime = duration(config, r::kDoubleIncomeActiveTime, 30);
    offerFrequency = frequency(config, r::kOfferFrequency, 30);
    offeredMoney = amount(config, r::kOfferedMoney, 1000);
    offeredBallCount = amount(config, r::kOfferedBallCount, 15);
    giftBoxAppear = duration(config, r::kGiftBoxAppear, 20);
    useNewRewards = config.getBool(r::kUseNewRewards, false);
    // Taken without a range check: tutorialGateOpen treats anything other than 0 and 1 as closed.
    tutorialMode = config.getInt(r::kTutorialMode, 1);
    useFirstInter = config.getBool(r::kUseFirstInter, false);
    firstInterAppear = duration(config, r::kFirstInterAppear, 40);
    levelOptions = LevelOptions{};
    // The default goes in as text and takes the same route through the parser as a remote record.
    levelOptions = parseLevelOptions(config.getString(r::kLevelOptions, kDefaultLevelOptionsJson));
    economyOptions = EconomyOptions{};
    economyOptions =
        parseEconomyOptions(config.getString(r::kEconomyOptions, kDefaultEconomyOptionsJson));
    rainbowBallsActiveTime = duration(config, r::kRainbowBallsActiveTime, 30);
    infiniteLoopActiveTime = duration(config, r::kInfiniteLoopActiveTime, 30);
    ballonOfferFrequency = frequency(config, r::kBallonOfferFrequency, 45);
    resetMoney = config.getBool(r::kResetMoney, true);
    rainbowBallExtraMoney = factor(config, r::kRainbowBallExtraMoney, 1);
    rainbowBallAmount = amount(config, r::kRainbowBallAmount, 10);
    // Also unchecked: for a value other than 0 or 1 SceneManagement builds no layout and leaves
    // the base prices alone.
    useNewLevels = config.getInt(r::kUseNewLevels, 0);
    oldLevelsBaseBallPrice = amount(config, r::kOldLevelsBaseBallPrice, 15);
    oldLevelsBaseMergePrice = amount(config, r::kOldLevelsBaseMergePrice, 45);
    oldLevelsBaseRopePrice = amount(config, r::kOldLevelsBaseRopePrice, 112);
    newLevelsBaseBallPrice = amount(config, r::kNewLevelsBaseBallPrice, 15);
    newLevelsBaseMergePrice = amount(config, r::kNewLevelsBaseMergePrice, 45);
    newLevelsBaseRopePrice = amount(config, r::kNewLevelsBaseRopePrice, 112);
}

const RemoteManager& RemoteManager::builtInDefaults() {
    // Built on the first call and shared from then on; it never claims `instance`, because Awake
    // is not run on it.
    static const RemoteManager defaults = [] {
        RemoteManager d;
        d.readFrom(pb::noRemoteValues());
        return d;
    }();
    return defaults;
}

// Chosen anew at each call, so fetch it when needed: a reference kept from before the holder woke
// goes on showing the defaults.
const RemoteManager& RemoteManager::current() {
    if (const RemoteManager* live = instance.get()) return *live;
    return builtInDefaults();
}

bool RemoteManager::tutorialGateOpen() {
    // Mode 1 depends on the game manager's state at this moment, so callers have to ask again each
    // time rather than keep the answer.
    switch (current().tutorialMode) {
        case 0:
            return true;
        case 1: {
            // Between scenes (no game manager) the clocks wait too.
            const GameManager* game = GameManager::instance.get();
            return game && !game->isTutorial;
        }
        default:
            return false;
    }
}

// Without a usable layout list no level could pick its layout, so a bad record gives way to
// the built-in one as a whole.
LevelOptions RemoteManager::parseLevelOptions(std::string_view json) {
    std::string why;
    auto j = parseObject(json, why);
    if (!j) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions + " is " + why +
                      "; using the built-in layout lists");
        return defaultLevelOptions();
    }
    // Both arrays are read before either is judged, so one log line covers a fault in either.
    auto unique = intArray(*j, "uniqueLevels");
    auto recurring = intArray(*j, "recurringLevels");
    if (!unique || !recurring) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions +
                      " lacks an integer array uniqueLevels or recurringLevels; using "
                      "the built-in layout lists");
        return defaultLevelOptions();
    }
    // layoutPath picks later levels by a remainder over this list's length, so it must not be
    // empty. An empty uniqueLevels is accepted: every level then comes from the recurring list.
    if (recurring->empty()) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions +
                      " has an empty recurringLevels; using the built-in "
                      "layout lists");
        return defaultLevelOptions();
    }
    return LevelOptions{std::move(*unique), std::move(*recurring)};
}

// A target of zero or below would complete a level at its first coin or never: such an entry
// gives way to the built-in target of its level, the rest of the list stands.
EconomyOptions RemoteManager::parseEconomyOptions(std::string_view json) {
    std::string why;
    auto j = parseObject(json, why);
    if (!j) {
        pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions + " is " + why +
                      "; using the built-in targets");
        return defaultEconomyOptions();
    }
    auto base = intArray(*j, "basePrice");
    // An entry that is no integer, or does not fit an int, makes intArray return nothing, so such
    // a list is replaced as a whole; only integers of 0 or below are repaired singly.
    if (!base || base->empty()) {
        pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions +
                      " lacks a non-empty integer array basePrice; using "
                      "the built-in targets");
        return defaultEconomyOptions();
    }
    const std::vector<int> builtIn = defaultEconomyOptions().basePrice;
    std::string replaced;
    size_t count = 0;
    // Repairs in place, so the length and the good entries stay: [500,0,-3] becomes
    // [500,10000,10000] with the built-in targets.
    for (size_t i = 0; i < base->size(); ++i) {
        int& b = (*base)[i];
        if (b > 0) continue;
        // The entry at position i serves level i + 1; the built-in list's last entry serves
        // every later level.
        const int own = builtIn[std::min(i, builtIn.size() - 1)];
        // Counts every replaced entry but names only the first five, which bounds the log line;
        // with seven bad entries it ends in "and 2 more".
        if (++count <= 5)
            replaced += (replaced.empty() ? "" : ", ") + std::string("level ") +
                        std::to_string(i + 1) + " (" + std::to_string(b) + ", now " +
                        std::to_string(own) + ")";
        // Has to follow the text above, which still prints the old value through the reference
        // `b`.
        b = own;
    }
    if (count > 0) {
        if (count > 5) replaced += " and " + std::to_string(count - 5) + " more";
        pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions +
                      " basePrice holds targets of 0 or below; those levels take their "
                      "built-in targets: " +
                      replaced);
    }
    EconomyOptions e;
    e.basePrice = std::move(*base);
    return e;
}
