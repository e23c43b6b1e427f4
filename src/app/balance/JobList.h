// The simulator's jobs: one per configuration, strategy, level and run, each playing one level
// headless from its real starting state through the executable. A configuration whose
// "ResetMoney" is false carries money from level to level, so its jobs play a strategy's levels
// in sequence, one job per configuration, strategy and run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/balance/BalanceOptions.h"

namespace app::balance {

struct Job {
    std::string key;  // unique, sorts the report: "default.greedy.L01.r1"
    size_t configuration = 0;
    std::string strategy;
    std::vector<int> levels;  // one, or the sequence played one after the other
    int run = 1;              // from 1
    uint64_t seed = 0;        // of the game, from --seed and the key

    // The folder of the job's records under the output folder, and one level's record in it.
    std::string recordFolder(const std::string& outDir) const;
    std::string recordFile(const std::string& outDir, int level) const;
};

class JobList {
public:
    explicit JobList(const BalanceOptions& options);

    const std::vector<Job>& jobs() const { return jobs_; }
    // The shell command that plays a job: its data folder made afresh (with the start store of
    // its first level above 1), the executable run per level, the records written.
    std::string shellCommand(const Job& job, const std::string& exe) const;
    // The arguments of one level's run of the game: the one place that names the player.
    std::vector<std::string> gameArguments(const Job& job, const std::string& exe,
                                           const std::string& dataDir,
                                           const std::string& record) const;

private:
    const BalanceOptions& options_;
    std::vector<Job> jobs_;
};

// The game's seed of a job: from the simulator's seed and the job's key.
uint64_t jobSeed(uint64_t seed, const std::string& key);

}  // namespace app::balance
