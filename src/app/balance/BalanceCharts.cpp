/*
 * Turns the results of a report into bar and line charts. The constructor settles the groups and
 * works out the bars once; the drawing methods and the JSON figures then read them without
 * changing anything. A group's position in the list picks its colour and its place beside the
 * other bars, so the same group looks alike in all charts. Each drawing opens its own PLplot
 * stream, and the file is finished when that stream is destroyed at the end of the method. Times
 * are held in seconds in the results and drawn in minutes.
 */
#include "app/balance/BalanceCharts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <plstream.h>

#include "app/balance/BalanceSummary.h"
#include "pb/core/Log.h"

namespace app::balance {

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1200, kHeight = 800;

// The runs drawn in the panels of lines: more hide one another, and PLplot's software dashes
// make an SVG of twenty runs' purchases megabytes long.
constexpr int kSeriesRuns = 6;

// Colours of the groups (map 0 entries 2 on), and the page's ink.
constexpr int kGroupColours[][3] = {{31, 119, 180}, {255, 127, 14},  {44, 160, 44},
                                    {214, 39, 40},  {148, 103, 189}, {140, 86, 75}};
constexpr int kGroupColourCount = sizeof kGroupColours / sizeof kGroupColours[0];
constexpr int kGrey = 15;

// Device, file name, page size and background must be set before init(), which opens the output
// with them. The stream comes back with black as the current colour, and the caller's ownership
// decides when the file is closed.
std::unique_ptr<plstream> openStream(const std::string& device, const std::string& file,
                                     int width = kWidth, int height = kHeight) {
    auto pls = std::make_unique<plstream>();
    pls->sdev(device.c_str());
    pls->sfnam(file.c_str());
    pls->spage(0, 0, width, height, 0, 0);
    pls->scolbg(255, 255, 255);
    pls->init();
    pls->scol0(1, 0, 0, 0);
    pls->scol0(kGrey, 150, 150, 150);
    for (int i = 0; i < kGroupColourCount; ++i)
        pls->scol0(2 + i, kGroupColours[i][0], kGroupColours[i][1], kGroupColours[i][2]);
    pls->col0(1);
    return pls;
}

// Entries 0 and 1 are the background and the ink, so groups start at 2. With six colours, group 0
// gets entry 2, group 5 entry 7, and group 6 shares entry 2 again.
int colourOf(size_t group) {
    return 2 + static_cast<int>(group % kGroupColourCount);
}

// The names of the groups along the top, each in its colour.
void legend(plstream& pls, const std::vector<std::string>& groups) {
    pls.schr(0, 0.8);
    for (size_t g = 0; g < groups.size(); ++g) {
        pls.col0(colourOf(g));
        // Each name is centred in an equal share of the width: two groups stand at 0.25 and 0.75.
        pls.mtex("t", 0.6, (g + 0.5) / static_cast<double>(groups.size()), 0.5, groups[g].c_str());
    }
    pls.schr(0, 1.0);
    pls.col0(1);
}

}  // namespace

// Groups are listed in the order in which the results first mention them. Both arguments are kept
// by reference, so they must outlive this object.
BalanceCharts::BalanceCharts(const BalanceOptions& options, const BalanceReport& report)
    : options_(options), report_(report) {
    for (const LevelResult& r : report.results()) {
        const std::string group = groupOf(r);
        if (std::find(groups_.begin(), groups_.end(), group) == groups_.end())
            groups_.push_back(group);
    }
    for (int level = options.firstLevel; level <= options.lastLevel; ++level)
        for (const std::string& group : groups_) {
            // The median, as in the summary: one slow run does not lift the bar.
            std::vector<double> seconds;
            int stuckRuns = 0;
            for (const LevelResult& r : report.results()) {
                if (r.level != level || groupOf(r) != group) continue;
                const bool complete = r.status == "complete";
                if (!complete) ++stuckRuns;
                // A run that did not complete enters the median at the limit. With a limit of
                // 1800, runs of 300 s, 600 s and one stuck give 600 s, a bar of 10 minutes.
                seconds.push_back(complete ? r.seconds : options.stuckAfter);
            }
            // A level and group without results gets no bar, and median() is not asked about an
            // empty list.
            if (seconds.empty()) continue;
            // Doubling avoids a fraction: one stuck run of two is enough (2 >= 2), one of three is
            // not (2 < 3).
            const bool stuck = 2 * stuckRuns >= static_cast<int>(seconds.size());
            bars_.push_back(Bar{level, group,
                                stuck ? options.stuckAfter / 60 : median(std::move(seconds)) / 60,
                                stuck});
        }
}

// Without --compare there is one configuration, so the strategy alone tells the runs apart. With
// it, two strategies on a file easy.json give names such as "easy greedy".
std::string BalanceCharts::groupOf(const LevelResult& r) const {
    if (!options_.compare) return r.strategy;
    if (options_.strategies.size() == 1) return r.configuration;
    return r.configuration + " " + r.strategy;
}

// Minutes are rounded to three decimals here only; the drawn bars keep their full value.
nlohmann::ordered_json BalanceCharts::figures() const {
    nlohmann::ordered_json out;
    out["groups"] = groups_;
    nlohmann::ordered_json bars = nlohmann::ordered_json::array();
    for (const Bar& b : bars_)
        bars.push_back({{"level", b.level},
                        {"group", b.group},
                        {"minutes", std::round(b.minutes * 1000) / 1000},
                        {"stuck", b.stuck}});
    out["timeToComplete"] = std::move(bars);
    return out;
}

void BalanceCharts::drawTimes(const std::string& device, const std::string& file) const {
    std::unique_ptr<plstream> pls = openStream(device, file);
    double top = 0;
    for (const Bar& b : bars_) top = std::max(top, b.minutes);
    // The extra 15% leaves room for the "stuck" label over the tallest bar. With no bars, or only
    // bars of zero, the height is 1, since a window needs some extent.
    top = top > 0 ? top * 1.15 : 1;
    // A tick and a number at every level.
    pls->adv(0);
    pls->vsta();
    pls->wind(options_.firstLevel - 0.6, options_.lastLevel + 0.6, 0, top);
    pls->box("bcnt", 1.0, 0, "bcnstv", 0, 0);
    pls->lab("level", "game minutes to complete", "Time to complete each level");
    legend(*pls, groups_);
    // The bars of a level share 0.8 of its unit width. With two groups a slot is 0.4, so at level
    // 3 they start at 2.6 and 3.0, and each bar fills 0.36 of its slot.
    const double slot = 0.8 / static_cast<double>(std::max<size_t>(1, groups_.size()));
    for (const Bar& b : bars_) {
        const size_t g = static_cast<size_t>(std::find(groups_.begin(), groups_.end(), b.group) -
                                             groups_.begin());
        const double left = b.level - 0.4 + slot * static_cast<double>(g);
        const double x[4] = {left, left, left + slot * 0.9, left + slot * 0.9};
        const double y[4] = {0, b.minutes, b.minutes, 0};
        pls->col0(colourOf(g));
        pls->fill(4, x, y);
        if (b.stuck) {
            // Hatched grey over the group's colour.
            pls->col0(kGrey);
            pls->psty(3);
            pls->fill(4, x, y);
            // Back to solid fill, or the next group's bar would be hatched too.
            pls->psty(0);
        }
        pls->col0(1);
        // The first corner is repeated as the fifth point to close the outline.
        const double ox[5] = {x[0], x[1], x[2], x[3], x[0]};
        const double oy[5] = {y[0], y[1], y[2], y[3], y[0]};
        pls->line(5, ox, oy);
        if (b.stuck) {
            pls->schr(0, bars_.size() > 12 ? 0.5 : 0.7);
            // 0.45 of a slot is the middle of a bar 0.9 of a slot wide, and the text is centred on
            // it.
            pls->ptex(left + slot * 0.45, b.minutes + top * 0.02, 1, 0, 0.5, "stuck");
            pls->schr(0, 1.0);
        }
    }
}

void BalanceCharts::drawSeries(const std::string& device, const std::string& file,
                               bool purchases) const {
    const int levels = options_.lastLevel - options_.firstLevel + 1;
    // Up to three levels share one row, up to six use three columns, and more use four. Ten levels
    // make 4 columns and 3 rows, on a page of 1800 by 1140.
    const int columns = levels <= 3 ? levels : levels <= 6 ? 3 : 4;
    const int rows = (levels + columns - 1) / columns;
    std::unique_ptr<plstream> pls =
        openStream(device, file, std::max(kWidth, columns * 450), std::max(kHeight, rows * 380));
    pls->ssub(columns, rows);
    for (int level = options_.firstLevel; level <= options_.lastLevel; ++level) {
        // Each run's line: (time, value) points; purchases per button.
        struct Line {
            size_t group;
            int style;
            std::vector<double> x, y;
        };
        std::vector<Line> lines;
        // Starting at 1 keeps both axes from collapsing when the runs have no points or only
        // zeros.
        double right = 1, top = 1;
        for (const LevelResult& r : report_.results()) {
            if (r.level != level || !r.record.is_object() || r.run > kSeriesRuns) continue;
            const size_t g = static_cast<size_t>(
                std::find(groups_.begin(), groups_.end(), groupOf(r)) - groups_.begin());
            if (!purchases) {
                Line line{g, 1, {}, {}};
                if (const auto s = r.record.find("samples"); s != r.record.end() && s->is_array())
                    for (const auto& sample : *s) {
                        line.x.push_back(sample.value("t", 0.0) / 60);
                        line.y.push_back(static_cast<double>(sample.value("earned", int64_t{0})));
                    }
                lines.push_back(std::move(line));
            } else {
                const char* buttons[3] = {"ball", "merge", "rope"};
                for (int b = 0; b < 3; ++b) {
                    // The button's index gives the line style, and each line starts at zero
                    // purchases at time zero.
                    Line line{g, b + 1, {0}, {0}};
                    int count = 0;
                    if (const auto p = r.record.find("purchases");
                        p != r.record.end() && p->is_array())
                        for (const auto& purchase : *p) {
                            if (purchase.value("button", std::string()) != buttons[b]) continue;
                            const double t = purchase.value("t", 0.0) / 60;
                            // Two points at the same time draw a step. Purchases at minutes 1 and
                            // 2 give (0,0), (1,0), (1,1), (2,1), (2,2).
                            line.x.push_back(t);
                            line.y.push_back(count);
                            line.x.push_back(t);
                            line.y.push_back(++count);
                        }
                    // The last count is carried on flat to the end of the run, so a run that
                    // stopped buying early still shows its full length.
                    const double end = r.status == "complete" ? r.seconds : options_.stuckAfter;
                    line.x.push_back(end / 60);
                    line.y.push_back(count);
                    lines.push_back(std::move(line));
                }
            }
        }
        // The ranges are taken over all lines first, because env() fixes the axes before anything
        // is drawn in them.
        for (const Line& line : lines)
            for (size_t i = 0; i < line.x.size(); ++i) {
                right = std::max(right, line.x[i]);
                top = std::max(top, line.y[i]);
            }
        pls->col0(1);
        // env() moves on to the next panel.
        pls->env(0, right, 0, top * 1.1, 0, 0);
        const std::string title = "Level " + std::to_string(level);
        pls->lab("game minutes", purchases ? "purchases so far" : "earned total", title.c_str());
        if (level == options_.firstLevel) legend(*pls, groups_);
        for (const Line& line : lines) {
            // An earned line is empty when its record holds no samples.
            if (line.x.empty()) continue;
            pls->col0(colourOf(line.group));
            pls->lsty(line.style);
            pls->width(2);
            pls->line(static_cast<int>(line.x.size()), line.x.data(), line.y.data());
        }
        // Style and width stay set in the stream, so they are put back before the next panel's
        // axes are drawn.
        pls->lsty(1);
        pls->width(1);
    }
}

std::string BalanceCharts::write(const std::string& outDir) const {
    std::error_code ec;
    fs::create_directories(outDir, ec);
    const fs::path dir(outDir);
    for (const auto& [device, extension] :
         std::vector<std::pair<std::string, std::string>>{{"pngcairo", ".png"}, {"svg", ".svg"}}) {
        drawTimes(device, (dir / ("time-to-complete" + extension)).string());
        drawSeries(device, (dir / ("earned" + extension)).string(), false);
        drawSeries(device, (dir / ("purchases" + extension)).string(), true);
    }
    std::ofstream out(dir / "charts.json", std::ios::trunc);
    out << figures().dump(2) << '\n';
    // Flushing first brings out errors still held back by the buffer, so that the test below sees
    // them.
    out.flush();
    if (!out) return "balance: cannot write the charts into " + pb::log::quote(outDir);
    return {};
}

}  // namespace app::balance
