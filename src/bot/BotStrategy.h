// How the bot player treats the game's videos and its money.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bot {

enum class BotStrategy {
    // Watches every video it is offered and spends its money as soon as something pays.
    Greedy,
    // Watches no video: declines every pop-up, leaves side offers, the balloon and the shop's
    // free offers alone.
    NoAds,
    // Saves for merges (a possible merge it cannot pay yet holds back every other purchase) and
    // watches videos like Greedy.
    Frugal,
};

// "greedy", "no-ads" or "frugal"; nullopt for anything else.
std::optional<BotStrategy> parseBotStrategy(std::string_view name);
std::string botStrategyName(BotStrategy strategy);
// The names, for messages: "greedy, no-ads or frugal".
std::string botStrategyChoices();
// Whether the strategy watches the videos it is offered.
bool watchesVideos(BotStrategy strategy);

}  // namespace bot
