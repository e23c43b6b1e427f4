/*
 * Carries out one invocation of the balance command, from its arguments to an exit status. After
 * parsing, the first request that applies is served and ends the call: help, the store for one
 * level, the job commands, or a report from records already on disk. Otherwise each job becomes a
 * shell command for the pool, and the report is built from the record files under the output
 * folder, not from what the pool returns. Messages go to stderr, which leaves stdout to the help
 * and the job list.
 */
#include "app/balance/Balance.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/balance/BalanceCharts.h"
#include "app/balance/BalanceOptions.h"
#include "app/balance/BalanceReport.h"
#include "app/balance/BalanceSummary.h"
#include "app/balance/JobList.h"
#include "app/balance/JobPool.h"
#include "app/balance/ProgressBar.h"
#include "app/balance/StartStore.h"

namespace app::balance {

namespace {

constexpr int kUsageError = 2;

int fail(const std::string& line, int status = 1) {
    std::cerr << "pinbounce: " << line << std::endl;
    return status;
}

// This executable, which the jobs run.
std::string executable() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the bare name is left for the shell to find on its PATH.
    return ec ? std::string("pinbounce") : self.string();
}

int writeReport(const BalanceOptions& options, const JobList& jobs, const std::string& from,
                const std::string& to) {
    const BalanceReport report(options, jobs, from);
    if (std::string problem = report.write(to); !problem.empty()) return fail(problem);
    if (std::string problem = BalanceCharts(options, report).write(to); !problem.empty())
        return fail(problem);
    if (std::string problem = BalanceSummary(report).write(to); !problem.empty())
        return fail(problem);
    std::cerr << "pinbounce: balance: the report and charts are in " << to << std::endl;
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args) {
    const ParsedBalanceOptions parsed = parseBalanceOptions(args);
    if (!parsed.ok()) return fail(parsed.error, kUsageError);
    const BalanceOptions& options = parsed.options;
    if (options.help) {
        std::cout << balanceHelpText() << std::flush;
        return 0;
    }
    // This comes before JobList because the parser returns early for it, with no strategies or
    // configurations filled in.
    if (options.startStoreLevel > 0) {
        const std::string problem = writeStartStore(options.dataDir, options.startStoreLevel);
        return problem.empty() ? 0 : fail(problem);
    }
    const JobList jobs(options);
    const std::string exe = executable();
    if (options.listJobs) {
        for (const Job& job : jobs.jobs()) std::cout << jobs.shellCommand(job, exe) << '\n';
        std::cout.flush();
        return 0;
    }
    if (!options.collectDir.empty())
        return writeReport(options, jobs, options.collectDir,
                           options.outGiven ? options.outDir : options.collectDir);

    std::vector<JobPool::Task> tasks;
    for (const Job& job : jobs.jobs()) tasks.push_back({job.key, jobs.shellCommand(job, exe)});
    ProgressBar progress(std::cerr, tasks.size(), ::isatty(STDERR_FILENO) == 1);
    const std::vector<std::string> failed = JobPool(options.jobs).run(tasks, progress);
    progress.done();
    const int status = writeReport(options, jobs, options.outDir, options.outDir);
    // Failed jobs are named after the report is written, so the results of the others are kept;
    // the status is then 1 even if the report succeeded.
    if (!failed.empty()) {
        std::string names;
        for (const std::string& name : failed) names += " " + name;
        return fail("balance: " + std::to_string(failed.size()) +
                    " job(s) failed (their logs are in records/):" + names);
    }
    return status;
}

}  // namespace app::balance
