/*
 * Collects the record files of the jobs into one list of results and writes it as JSON, a CSV
 * table and a CSV time series. The constructor does all the reading; the three formatting methods
 * work from that list alone, and its order, by job and then by level, is the order of their rows.
 * A record is kept whole beside the fields taken from it, so the formats can pick what they need,
 * and lacking entries mostly come out as zero.
 */
#include "app/balance/BalanceReport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pb/core/Log.h"

namespace app::balance {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives nothing, silently; one that is not a JSON object is also
// logged. With exceptions switched off, parse() returns a discarded value for malformed text,
// which is what the test looks for.
std::optional<nlohmann::ordered_json> readRecord(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (record.is_discarded() || !record.is_object()) {
        pb::log::warn("balance: " + pb::log::quote(path) + " is not a record; left out");
        return std::nullopt;
    }
    return record;
}

// Three decimals at most: 12.3456 becomes "12.346".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// A key that is absent or not a number counts as 0, and a fraction is cut off.
int64_t intOf(const nlohmann::ordered_json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<int64_t>() : 0;
}

// Purchases of one button, paid or through a video.
int purchasesOf(const nlohmann::ordered_json& record, const std::string& button, bool paid) {
    // An entry without "paid" counts as not paid, and one without "button" matches none of the
    // buttons.
    int n = 0;
    if (const auto it = record.find("purchases"); it != record.end() && it->is_array())
        for (const auto& p : *it)
            if (p.value("button", std::string()) == button && p.value("paid", false) == paid) ++n;
    return n;
}

bool writeFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    // The flush makes a failed write show in the stream's state before it is returned.
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

BalanceReport::BalanceReport(const BalanceOptions& options, const JobList& jobs,
                             const std::string& recordsRoot)
    : options_(options) {
    for (const Job& job : jobs.jobs()) {
        // One job may cover several levels, each with its own record file. Every level gets a
        // result even when its record is absent; that result keeps a null record and the status it
        // was created with.
        for (int level : job.levels) {
            LevelResult r;
            r.key = job.key;
            r.configuration = options.configurations[job.configuration].name;
            r.strategy = job.strategy;
            r.level = level;
            r.run = job.run;
            r.seed = job.seed;
            if (std::optional<nlohmann::ordered_json> record =
                    readRecord(job.recordFile(recordsRoot, level))) {
                r.record = std::move(*record);
                const auto seconds = r.record.find("seconds");
                // A numeric "seconds" is what marks a level as complete. Any other record means
                // the level was not finished, and its time is set to the limit.
                if (seconds != r.record.end() && seconds->is_number()) {
                    r.status = "complete";
                    r.seconds = seconds->get<double>();
                } else {
                    r.status = "stuck";
                    r.seconds = options.stuckAfter;
                }
            }
            results_.push_back(std::move(r));
        }
    }
}

nlohmann::ordered_json BalanceReport::json() const {
    nlohmann::ordered_json out;
    out["levels"] = {options_.firstLevel, options_.lastLevel};
    out["strategies"] = options_.strategies;
    nlohmann::ordered_json configurations = nlohmann::ordered_json::array();
    for (const Configuration& c : options_.configurations)
        configurations.push_back(
            {{"name", c.name},
             {"file", c.path.empty() ? "" : fs::path(c.path).filename().string()},
             {"resetMoney", c.resetMoney}});
    out["configurations"] = std::move(configurations);
    out["runs"] = options_.runs;
    out["seed"] = options_.seed;
    out["stuckAfter"] = options_.stuckAfter;
    nlohmann::ordered_json results = nlohmann::ordered_json::array();
    for (const LevelResult& r : results_) {
        nlohmann::ordered_json row;
        row["key"] = r.key;
        row["configuration"] = r.configuration;
        row["strategy"] = r.strategy;
        row["level"] = r.level;
        row["run"] = r.run;
        row["seed"] = r.seed;
        row["status"] = r.status;
        // "seconds" holds a number for a completed level and the status word otherwise, so readers
        // must expect both types.
        if (r.status == "complete")
            row["seconds"] = r.seconds;
        else
            row["seconds"] = r.status;
        // The rest of the record follows the row's own fields. Its "level" and "seconds" are
        // skipped because they would overwrite the values set above.
        if (!r.record.is_null()) {
            for (auto it = r.record.begin(); it != r.record.end(); ++it)
                if (it.key() != "level" && it.key() != "seconds") row[it.key()] = it.value();
        }
        results.push_back(std::move(row));
    }
    out["results"] = std::move(results);
    return out;
}

std::string BalanceReport::csv() const {
    std::string out =
        "configuration,strategy,level,run,seed,status,seconds,money,earned,ballsPaid,ballsFree,"
        "mergesPaid,mergesFree,ropesPaid,ropesFree,merges,videosWatched,videosUnfinished,"
        "offersDeclined,interstitials,highestBall\n";
    for (const LevelResult& r : results_) {
        const nlohmann::ordered_json& rec = r.record;
        out += r.configuration + "," + r.strategy + "," + std::to_string(r.level) + "," +
               std::to_string(r.run) + "," + std::to_string(r.seed) + "," + r.status + ",";
        out += r.status == "complete" ? number(r.seconds) : r.status;
        if (rec.is_null()) {
            // Fourteen commas make the fourteen empty fields after "seconds": money, earned, six
            // purchase counts and six totals. The number must change with the header, or rows
            // without a record no longer line up.
            out += std::string(14, ',') + "\n";
            continue;
        }
        int64_t money = 0, earned = 0;
        // The last sample gives the money and earnings at the end of the run; without samples both
        // are 0.
        if (const auto s = rec.find("samples"); s != rec.end() && s->is_array() && !s->empty()) {
            money = s->back().value("money", int64_t{0});
            earned = s->back().value("earned", int64_t{0});
        }
        out += "," + std::to_string(money) + "," + std::to_string(earned);
        // Each button yields its paid count and then its free one, in the header's order.
        for (const char* button : {"ball", "merge", "rope"})
            out += ',' + std::to_string(purchasesOf(rec, button, true)) + ',' +
                   std::to_string(purchasesOf(rec, button, false));
        for (const char* key : {"merges", "videosWatched", "videosUnfinished", "offersDeclined",
                                "interstitials", "highestBall"})
            out += ',' + std::to_string(intOf(rec, key));
        out += "\n";
    }
    return out;
}

std::string BalanceReport::seriesCsv() const {
    std::string out = "configuration,strategy,level,run,t,money,earned\n";
    for (const LevelResult& r : results_) {
        // Results without a record, or without a list of samples, add no rows.
        if (!r.record.is_object()) continue;
        const auto s = r.record.find("samples");
        if (s == r.record.end() || !s->is_array()) continue;
        for (const auto& sample : *s)
            out += r.configuration + "," + r.strategy + "," + std::to_string(r.level) + "," +
                   std::to_string(r.run) + "," + number(sample.value("t", 0.0)) + "," +
                   std::to_string(sample.value("money", int64_t{0})) + "," +
                   std::to_string(sample.value("earned", int64_t{0})) + "\n";
    }
    return out;
}

std::string BalanceReport::write(const std::string& outDir) const {
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, the first file fails
    // to open and that is reported. Writing stops at the first failure, and files already written
    // stay.
    fs::create_directories(outDir, ec);
    const fs::path dir(outDir);
    if (!writeFile(dir / "report.json", json().dump(2) + "\n") ||
        !writeFile(dir / "report.csv", csv()) || !writeFile(dir / "series.csv", seriesCsv()))
        return "balance: cannot write the report into " + pb::log::quote(outDir);
    return {};
}

}  // namespace app::balance
