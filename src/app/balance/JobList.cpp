/*
 * Expands the options into a sorted list of jobs and renders a job as one shell command. The
 * constructor settles what a job needs, and much hangs on its key: it seeds the game, orders the
 * list and names the record and data folders. shellCommand() builds on gameArguments() for each
 * level's run and quotes the words for the shell. The options are kept by reference and jobs hold
 * an index into their configurations, so the options must outlive the list with that order
 * unchanged.
 */
#include "app/balance/JobList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace app::balance {

namespace {

namespace fs = std::filesystem;

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// A word as the shell reads it back unchanged.
std::string shellQuoted(const std::string& word) {
    // An empty word has to be quoted as '', or the shell would drop it.
    bool plain = !word.empty();
    for (char c : word)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                          std::string_view("/._-=+:,").find(c) != std::string_view::npos);
    if (plain) return word;
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string shellLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& w : words) {
        if (!line.empty()) line += ' ';
        line += shellQuoted(w);
    }
    return line;
}

}  // namespace

// Hashing the key gives a job a seed that depends neither on its place in the list nor on the
// other jobs, so adding strategies or runs leaves existing seeds as they were. Unsigned overflow
// simply wraps, and the result lies between 0 and 2147483646.
uint64_t jobSeed(uint64_t seed, const std::string& key) {
    // FNV-1a over the key, started from the seed, kept below 2^31 for readability.
    uint64_t h = 1469598103934665603ull ^ (seed * 0x9E3779B97F4A7C15ull);
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h % 2147483647ull;
}

std::string Job::recordFolder(const std::string& outDir) const {
    return (fs::path(outDir) / "records" / key).string();
}

std::string Job::recordFile(const std::string& outDir, int level) const {
    return (fs::path(recordFolder(outDir)) / ("level-" + twoDigits(level) + ".json")).string();
}

JobList::JobList(const BalanceOptions& options) : options_(options) {
    for (size_t c = 0; c < options.configurations.size(); ++c) {
        const Configuration& config = options.configurations[c];
        for (const std::string& strategy : options.strategies) {
            for (int run = 1; run <= options.runs; ++run) {
                auto add = [&](std::vector<int> levels) {
                    Job job;
                    job.configuration = c;
                    job.strategy = strategy;
                    job.run = run;
                    // The span is taken before levels is moved from. Levels 1 to 12 give L01-12
                    // and level 3 alone gives L03; front() needs at least one level.
                    std::string span = 'L' + twoDigits(levels.front());
                    if (levels.size() > 1) span += '-' + twoDigits(levels.back());
                    job.levels = std::move(levels);
                    job.key =
                        config.name + "." + strategy + "." + span + ".r" + std::to_string(run);
                    job.seed = jobSeed(options.seed, job.key);
                    jobs_.push_back(std::move(job));
                };
                if (config.resetMoney) {
                    for (int level = options.firstLevel; level <= options.lastLevel; ++level)
                        add({level});
                } else {
                    std::vector<int> levels;
                    for (int level = options.firstLevel; level <= options.lastLevel; ++level)
                        levels.push_back(level);
                    add(levels);
                }
            }
        }
    }
    // Keys compare as text, so the zero padding is what puts L02 before L10.
    std::sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.key < b.key; });
}

std::vector<std::string> JobList::gameArguments(const Job& job, const std::string& exe,
                                                const std::string& dataDir,
                                                const std::string& record) const {
    std::vector<std::string> args = {exe, "--headless"};
    args.insert(args.end(), {"--bot", job.strategy});
    args.insert(args.end(), {"--seed", std::to_string(job.seed), "--data-dir", dataDir});
    const Configuration& config = options_.configurations[job.configuration];
    if (!config.path.empty()) args.insert(args.end(), {"--remote-config", config.path});
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", options_.stuckAfter);
    args.insert(args.end(), {"--seconds", seconds, "--record", record});
    return args;
}

std::string JobList::shellCommand(const Job& job, const std::string& exe) const {
    const std::string records = job.recordFolder(options_.outDir);
    const std::string data = (fs::path(options_.outDir) / "data" / job.key).string();
    // Old records are removed first, so a level that fails to run can't be mistaken for one
    // recorded by an earlier run.
    std::string command = shellLine({"rm", "-rf", data, records}) + " && " +
                          shellLine({"mkdir", "-p", data, records});
    const int first = job.levels.front();
    // Level 1 starts from the empty data folder; a later first level needs its store written
    // before the game runs.
    if (first > 1)
        command += " && " + shellLine({exe, "balance", "--start-store", std::to_string(first),
                                       "--data-dir", data});
    for (size_t i = 0; i < job.levels.size(); ++i) {
        const int level = job.levels[i];
        const std::string record = job.recordFile(options_.outDir, level);
        const std::string log =
            (fs::path(records) / ("level-" + twoDigits(level) + ".log")).string();
        const std::string play =
            shellLine(gameArguments(job, exe, data, record)) + " >/dev/null 2>" + shellQuoted(log);
        if (i == 0) {
            command += " && " + play;
        } else {
            // In a sequence, a stuck level ends the job: the levels after it are not reached.
            command += " && { grep -q '\"seconds\":\"stuck\"' " +
                       shellQuoted(job.recordFile(options_.outDir, job.levels[i - 1])) + " || " +
                       play + "; }";
        }
    }
    // The chain's status is saved before the data folder is removed, since rm would replace it,
    // and exit then passes it on. The semicolon makes the removal run after a failure too.
    command += "; status=$?; " + shellLine({"rm", "-rf", data}) + "; exit $status";
    return command;
}

}  // namespace app::balance
