// The simulator's report, built from the jobs' records: one result per job and level, sorted
// by the job's key and level, with nothing that differs between two identical runs (no wall
// clock, no folders), so that two reports of one command line compare equal.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/balance/BalanceOptions.h"
#include "app/balance/JobList.h"

namespace app::balance {

struct LevelResult {
    std::string key;  // the job's
    std::string configuration, strategy;
    int level = 0;
    int run = 1;
    uint64_t seed = 0;
    // "complete", "stuck", or "missing" (no record: the job failed or, in a sequence, stopped
    // at a stuck level before this one).
    std::string status = "missing";
    double seconds = 0;             // to complete; when stuck, the limit
    nlohmann::ordered_json record;  // as RunRecorder wrote it; null when missing
};

class BalanceReport {
public:
    // Reads the records of `jobs` from `recordsRoot` (the folder holding records/).
    BalanceReport(const BalanceOptions& options, const JobList& jobs,
                  const std::string& recordsRoot);

    const std::vector<LevelResult>& results() const { return results_; }
    nlohmann::ordered_json json() const;
    // One row per run and level.
    std::string csv() const;
    // One row per sample of money and earned total.
    std::string seriesCsv() const;
    // Writes report.json, report.csv and series.csv into `outDir`; returns why it could not.
    std::string write(const std::string& outDir) const;

private:
    const BalanceOptions& options_;
    std::vector<LevelResult> results_;
};

}  // namespace app::balance
