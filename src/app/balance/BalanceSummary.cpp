/*
 * Folds the report's per-run results into a Markdown table, levels down and configuration-strategy
 * pairs across. markdown() first walks the results once, grouping times and stuck and missing
 * counts by column and level, then finds which configurations can show a ratio, and only then
 * prints, since the header needs the full set of columns. write() renders the table afresh on each
 * call. The report is held by reference, so it has to outlive the summary.
 */
#include "app/balance/BalanceSummary.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace app::balance {

namespace {

// What the runs of one column and level came to.
struct Cell {
    std::vector<double> seconds;  // of the runs that completed or were stuck (at the limit)
    int stuck = 0;
    int missing = 0;
};

std::string minutes(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds / 60);
    return text;
}

std::string cellText(const Cell& cell) {
    // Without times there is nothing to take a median of: the cell reads "missing" if runs were
    // lost, or stays blank if there was no result at all. Otherwise times of 300, 360 and 600
    // seconds, the last one stuck, give "6.0 (5.0-10.0), 1 stuck".
    if (cell.seconds.empty()) return cell.missing ? "missing" : "";
    std::string text = minutes(median(cell.seconds));
    const auto [lo, hi] = std::minmax_element(cell.seconds.begin(), cell.seconds.end());
    if (cell.seconds.size() > 1) text += " (" + minutes(*lo) + "-" + minutes(*hi) + ")";
    if (cell.stuck) text += ", " + std::to_string(cell.stuck) + " stuck";
    if (cell.missing) text += ", " + std::to_string(cell.missing) + " missing";
    return text;
}

}  // namespace

double median(std::vector<double> v) {
    assert(!v.empty());
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string BalanceSummary::markdown() const {
    // Columns in the order they first appear (the results are sorted by job key).
    std::vector<std::string> columns;
    std::map<std::string, std::pair<std::string, std::string>> parts;  // column -> config, strategy
    std::map<std::pair<std::string, int>, Cell> cells;
    std::set<int> levels;
    for (const LevelResult& r : report_.results()) {
        const std::string column = r.configuration + " " + r.strategy;
        if (!parts.count(column)) {
            columns.push_back(column);
            parts[column] = {r.configuration, r.strategy};
        }
        levels.insert(r.level);
        Cell& cell = cells[{column, r.level}];
        if (r.status == "missing") {
            ++cell.missing;
            continue;
        }
        // A stuck run enters with the limit as its time, so it still counts in the median, the
        // range and the ratio instead of vanishing from them.
        cell.seconds.push_back(r.seconds);
        if (r.status == "stuck") ++cell.stuck;
    }
    // no-ads against greedy, per configuration that has both.
    std::vector<std::string> ratios;
    for (const std::string& column : columns)
        if (parts[column].second == "no-ads" && parts.count(parts[column].first + " greedy"))
            ratios.push_back(parts[column].first);

    std::ostringstream out;
    out << "Game minutes to complete each level: the median of the runs (their range)";
    if (!ratios.empty()) out << "; no-ads / greedy: how many times as long no-ads took";
    out << ".\n\n| level |";
    for (const std::string& column : columns) out << ' ' << column << " |";
    for (const std::string& config : ratios)
        out << ' ' << (config == "default" ? std::string() : config + " ") << "no-ads / greedy |";
    out << "\n|---|";
    for (size_t i = 0; i < columns.size() + ratios.size(); ++i) out << "---|";
    out << '\n';
    for (int level : levels) {
        out << "| " << level << " |";
        for (const std::string& column : columns)
            out << ' ' << cellText(cells[{column, level}]) << " |";
        for (const std::string& config : ratios) {
            // A pair without results gets an empty cell here, which leaves the ratio blank below.
            // Inserting into a std::map keeps references valid, so greedy survives the second
            // lookup.
            const Cell& greedy = cells[{config + " greedy", level}];
            const Cell& noAds = cells[{config + " no-ads", level}];
            out << ' ';
            if (!greedy.seconds.empty() && !noAds.seconds.empty()) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f",
                              median(noAds.seconds) / median(greedy.seconds));
                out << text;
                if (greedy.stuck || noAds.stuck) out << " (stuck runs at the limit)";
            }
            out << " |";
        }
        out << '\n';
    }
    return out.str();
}

std::string BalanceSummary::write(const std::string& outDir) const {
    const std::filesystem::path path = std::filesystem::path(outDir) / "summary.md";
    std::ofstream out(path, std::ios::trunc);
    out << markdown();
    // A failed open or write leaves the stream in a failed state; flushing first brings out errors
    // still held back by the buffer before the one check below.
    out.flush();
    return out ? std::string() : "cannot write " + path.string();
}

}  // namespace app::balance
