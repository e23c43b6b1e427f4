// The two records that remote configuration carries as JSON text.
#pragma once

#include <string_view>
#include <vector>

struct LevelOptions {
    std::vector<int> uniqueLevels;
    std::vector<int> recurringLevels;
};

struct EconomyOptions {
    std::vector<int> basePrice;
};

// The fallback texts, exactly as they are handed to the configuration service.
inline constexpr std::string_view kDefaultLevelOptionsJson =
    R"({"uniqueLevels":[1,2,3,4,5,6,7,8,9,10],"recurringLevels":[1,2,3,4,5,6,7,8,9,10]})";
inline constexpr std::string_view kDefaultEconomyOptionsJson =
    R"({"basePrice":[8000,10000,10000,10000,10000,10000,10000,10000,10000,10000]})";
