/*
 * Maps strategies to names and back through one small table that both directions search, so a name
 * given for a listed strategy parses back to it.
 */
#include "bot/BotStrategy.h"

#include <utility>

namespace bot {

namespace {

constexpr std::pair<const char*, BotStrategy> kNames[] = {
    {"greedy", BotStrategy::Greedy},
    {"no-ads", BotStrategy::NoAds},
    {"frugal", BotStrategy::Frugal},
};

}  // namespace

std::optional<BotStrategy> parseBotStrategy(std::string_view name) {
    for (const auto& [known, strategy] : kNames)
        if (name == known) return strategy;
    return std::nullopt;
}

std::string botStrategyName(BotStrategy strategy) {
    for (const auto& [known, s] : kNames)
        if (s == strategy) return known;
    return "unknown";
}

std::string botStrategyChoices() {
    // Written out by hand, not built from kNames: a new row there needs this text changed too.
    return "greedy, no-ads or frugal";
}

bool watchesVideos(BotStrategy strategy) {
    return strategy != BotStrategy::NoAds;
}

}  // namespace bot
