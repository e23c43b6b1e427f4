// The command line of `pinbounce balance`, the designer's balancing simulator:
//
//   pinbounce balance [--levels A-B] [--strategy S]... [--runs N] [--seed N]
//                     [--remote-config F | --compare F1 F2] [--jobs N] [--out DIR]
//                     [--stuck-after SECONDS] [--list-jobs | --collect DIR]
//   pinbounce balance --start-store L --data-dir D     (a job's first step; docs/balance.md)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app::balance {

// One set of remote values the levels are played with.
struct Configuration {
    std::string name;        // in the report: the file's name without its extension, or "default"
    std::string path;        // empty: the game's defaults
    bool resetMoney = true;  // its "ResetMoney": false plays the levels in sequence
};

struct BalanceOptions {
    int firstLevel = 1, lastLevel = 10;
    std::vector<std::string> strategies;  // in the order given; "greedy" when none is
    int runs = 1;
    uint64_t seed = 1;
    std::vector<Configuration> configurations;  // one, or two with --compare
    bool compare = false;
    int jobs = 1;  // default: the machine's cores
    std::string outDir = "balance-out";
    bool outGiven = false;
    bool help = false;
    double stuckAfter = 1800;
    bool listJobs = false;
    std::string collectDir;  // --collect: the records are read from here
    // --start-store L --data-dir D
    int startStoreLevel = 0;
    std::string dataDir;
};

struct ParsedBalanceOptions {
    BalanceOptions options;
    std::string error;  // one line; empty when the command line is good
    bool ok() const { return error.empty(); }
};

// The strategies the bot plays.
const std::vector<std::string>& knownStrategies();

// `args` are the arguments after "balance".
ParsedBalanceOptions parseBalanceOptions(const std::vector<std::string>& args);

std::string balanceHelpText();

}  // namespace app::balance
