// The report in a few lines for people: summary.md, a table of the game minutes each level
// took by configuration and strategy (the median of the runs and their range), with how many
// runs were stuck, and, where both were played, how many times as long `no-ads` took as
// `greedy`.
#pragma once

#include <string>
#include <vector>

#include "app/balance/BalanceReport.h"

namespace app::balance {

// The middle value (the mean of the two middle ones for an even count); `v` not empty.
double median(std::vector<double> v);

class BalanceSummary {
public:
    explicit BalanceSummary(const BalanceReport& report) : report_(report) {}

    std::string markdown() const;
    // Writes summary.md into `outDir`; returns why it could not.
    std::string write(const std::string& outDir) const;

private:
    const BalanceReport& report_;
};

}  // namespace app::balance
