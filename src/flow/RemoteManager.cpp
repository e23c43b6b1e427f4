#include "flow/RemoteManager.h"

#include <climits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "flow/GameManager.h"
#include "flow/SavedKeys.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"

namespace {

// An array of 32-bit integers under `name`, or nothing when the field is absent, not an array
// or holds anything but integers in range.
std::optional<std::vector<int>> intArray(const nlohmann::json& record, const char* name) {
    auto it = record.find(name);
    if (it == record.end() || !it->is_array()) return std::nullopt;
    std::vector<int> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(INT_MAX)) return std::nullopt;
            out.push_back(static_cast<int>(u));
        } else if (v.is_number_integer()) {
            auto i = v.get<int64_t>();
            if (i < INT_MIN || i > INT_MAX) return std::nullopt;
            out.push_back(static_cast<int>(i));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<nlohmann::json> parseObject(std::string_view json) {
    nlohmann::json j = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// The default texts are ours: they always parse.
LevelOptions defaultLevelOptions() {
    auto j = parseObject(kDefaultLevelOptionsJson);
    return LevelOptions{*intArray(*j, "uniqueLevels"), *intArray(*j, "recurringLevels")};
}

EconomyOptions defaultEconomyOptions() {
    auto j = parseObject(kDefaultEconomyOptionsJson);
    EconomyOptions e;
    e.basePrice = *intArray(*j, "basePrice");
    return e;
}

}  // namespace

void RemoteManager::Awake() {
    if (!instance.get()) {
        instance = this;
        pb::engine().dontDestroyOnLoad(gameObject());
    }
    readFrom(pb::remoteConfig());
}

void RemoteManager::readFrom(const pb::RemoteConfig& config) {
    namespace r = keys::remote;
    interstitialFrequency = config.getFloat(r::kInterstitialFrequency, 90);
    doubleIncomeActiveTime = config.getFloat(r::kDoubleIncomeActiveTime, 30);
    offerFrequency = config.getFloat(r::kOfferFrequency, 30);
    offeredMoney = config.getInt(r::kOfferedMoney, 1000);
    offeredBallCount = config.getInt(r::kOfferedBallCount, 15);
    giftBoxAppear = config.getFloat(r::kGiftBoxAppear, 20);
    useNewRewards = config.getBool(r::kUseNewRewards, false);
    tutorialMode = config.getInt(r::kTutorialMode, 1);
    useFirstInter = config.getBool(r::kUseFirstInter, false);
    firstInterAppear = config.getFloat(r::kFirstInterAppear, 40);
    levelOptions = LevelOptions{};
    levelOptions = parseLevelOptions(config.getString(r::kLevelOptions, kDefaultLevelOptionsJson));
    economyOptions = EconomyOptions{};
    economyOptions =
        parseEconomyOptions(config.getString(r::kEconomyOptions, kDefaultEconomyOptionsJson));
    rainbowBallsActiveTime = config.getFloat(r::kRainbowBallsActiveTime, 30);
    infiniteLoopActiveTime = config.getFloat(r::kInfiniteLoopActiveTime, 30);
    ballonOfferFrequency = config.getFloat(r::kBallonOfferFrequency, 45);
    resetMoney = config.getBool(r::kResetMoney, true);
    rainbowBallExtraMoney = config.getFloat(r::kRainbowBallExtraMoney, 1);
    rainbowBallAmount = config.getInt(r::kRainbowBallAmount, 10);
    useNewLevels = config.getInt(r::kUseNewLevels, 0);
    oldLevelsBaseBallPrice = config.getInt(r::kOldLevelsBaseBallPrice, 15);
    oldLevelsBaseMergePrice = config.getInt(r::kOldLevelsBaseMergePrice, 45);
    oldLevelsBaseRopePrice = config.getInt(r::kOldLevelsBaseRopePrice, 112);
    newLevelsBaseBallPrice = config.getInt(r::kNewLevelsBaseBallPrice, 15);
    newLevelsBaseMergePrice = config.getInt(r::kNewLevelsBaseMergePrice, 45);
    newLevelsBaseRopePrice = config.getInt(r::kNewLevelsBaseRopePrice, 112);
}

const RemoteManager& RemoteManager::builtInDefaults() {
    static const RemoteManager defaults = [] {
        RemoteManager d;
        d.readFrom(pb::LocalRemoteConfig{});
        return d;
    }();
    return defaults;
}

const RemoteManager& RemoteManager::current() {
    if (const RemoteManager* live = instance.get()) return *live;
    return builtInDefaults();
}

bool RemoteManager::tutorialGateOpen() {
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
    auto j = parseObject(json);
    if (!j) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions +
                      " is not a JSON object; using the built-in layout lists");
        return defaultLevelOptions();
    }
    auto unique = intArray(*j, "uniqueLevels");
    auto recurring = intArray(*j, "recurringLevels");
    if (!unique || !recurring) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions +
                      " lacks an integer array uniqueLevels or recurringLevels; using "
                      "the built-in layout lists");
        return defaultLevelOptions();
    }
    if (recurring->empty()) {
        pb::log::warn(std::string("remote: ") + keys::remote::kLevelOptions +
                      " has an empty recurringLevels; using the built-in "
                      "layout lists");
        return defaultLevelOptions();
    }
    return LevelOptions{std::move(*unique), std::move(*recurring)};
}

// A target of zero or below would complete a level at its first coin or never, so such a list
// counts as unusable too.
EconomyOptions RemoteManager::parseEconomyOptions(std::string_view json) {
    auto j = parseObject(json);
    if (!j) {
        pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions +
                      " is not a JSON object; using the built-in targets");
        return defaultEconomyOptions();
    }
    auto base = intArray(*j, "basePrice");
    if (!base || base->empty()) {
        pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions +
                      " lacks a non-empty integer array basePrice; using "
                      "the built-in targets");
        return defaultEconomyOptions();
    }
    for (int b : *base) {
        if (b <= 0) {
            pb::log::warn(std::string("remote: ") + keys::remote::kEconomyOptions +
                          " basePrice holds " + std::to_string(b) +
                          "; targets must be positive; using the built-in targets");
            return defaultEconomyOptions();
        }
    }
    EconomyOptions e;
    e.basePrice = std::move(*base);
    return e;
}
