// The report's charts, drawn with PLplot, each as PNG (pngcairo) and SVG (svg):
//   time-to-complete: the game minutes to complete each level, a bar per strategy (with
//     --compare, per configuration), the median of the runs (stuck ones at the limit); a level
//     stuck in half its runs or more stands at the limit, hatched grey and marked "stuck";
//   earned: the level's earned total over game time, a panel per level, a line per run (the
//     first six runs) coloured by strategy (or configuration);
//   purchases: the shop's purchases so far over game time (the first six runs), a panel per
//     level, the ball button solid, the merge button dashed, the rope button dotted.
// The figures behind them go to charts.json.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance/BalanceReport.h"

namespace app::balance {

class BalanceCharts {
public:
    BalanceCharts(const BalanceOptions& options, const BalanceReport& report);

    // The bars of the time chart and the series' names, as charts.json holds them.
    nlohmann::ordered_json figures() const;
    // Writes every chart and charts.json into `outDir`; returns why it could not, or empty.
    std::string write(const std::string& outDir) const;

private:
    struct Bar {
        int level;
        std::string group;
        double minutes;  // median; the limit when stuck
        bool stuck;
    };

    // The bar's or the line's group of a result: its strategy, or with --compare its
    // configuration (and strategy, when there are several).
    std::string groupOf(const LevelResult& r) const;
    void drawTimes(const std::string& device, const std::string& file) const;
    void drawSeries(const std::string& device, const std::string& file, bool purchases) const;

    const BalanceOptions& options_;
    const BalanceReport& report_;
    std::vector<std::string> groups_;
    std::vector<Bar> bars_;
};

}  // namespace app::balance
