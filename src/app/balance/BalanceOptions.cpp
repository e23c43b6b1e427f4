/*
 * Reads the balance command line into a set of options or a one-line error. The loop goes through
 * the arguments and stops at the first error; checks that need several options together, and the
 * defaults for strategies and configurations, come after it. Two early exits skip that second
 * part, help and the store request, so their options hold no configurations. In the other
 * successful cases there is at least one strategy, and one configuration or two when comparing,
 * which the code that builds the jobs and the report can index.
 */
#include "app/balance/BalanceOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <thread>

#include "pb/core/Log.h"
#include "pb/services/RemoteConfig.h"

namespace app::balance {

namespace {

namespace fs = std::filesystem;
using pb::log::quote;

// The whole text must be a number: "", "12x", "+5" and a value too large for int are refused. A
// minus sign is accepted, so callers check the range themselves. After "12x" `out` may already
// hold 12, so it counts only when the result is true.
bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// "A-B" or "A", 1 <= A <= B <= 10.
std::string parseLevels(const std::string& v, BalanceOptions& o) {
    const std::string problem =
        "balance: --levels needs a level or a range from 1 to 10 such as 1-10, got " + quote(v);
    // "3-5" is split into 3 and 5, and "4" stands for 4 to 4. "-3" and "3-" leave one half empty,
    // which parseInt refuses.
    const size_t dash = v.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!parseInt(v, a)) return problem;
        b = a;
    } else if (!parseInt(v.substr(0, dash), a) || !parseInt(v.substr(dash + 1), b)) {
        return problem;
    }
    if (a < 1 || b > 10 || a > b) return problem;
    // The options are changed only once both ends have passed, so a refused range leaves the
    // defaults as they were.
    o.firstLevel = a;
    o.lastLevel = b;
    return {};
}

std::string configurationOf(const std::string& option, const std::string& path,
                            Configuration& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "balance: " + option + ": no file " + quote(path);
    // An absolute path keeps its meaning whatever folder it is later used from. The name is the
    // file's stem: "configs/easy.json" is reported as "easy".
    out.path = fs::absolute(path, ec).lexically_normal().string();
    out.name = fs::path(path).stem().string();
    out.resetMoney = pb::LocalRemoteConfig::fromFile(path).getBool("ResetMoney", true);
    return {};
}

}  // namespace

// The error text for --strategy and the help text spell these names out again, so a new one has to
// be added there too.
const std::vector<std::string>& knownStrategies() {
    static const std::vector<std::string> names = {"greedy", "no-ads", "frugal"};
    return names;
}

ParsedBalanceOptions parseBalanceOptions(const std::vector<std::string>& args) {
    ParsedBalanceOptions result;
    BalanceOptions& o = result.options;
    // hardware_concurrency() may return 0 when the number of cores is unknown, hence the lower
    // bound of 1.
    o.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string& error = result.error;
    std::string remoteConfig;
    std::vector<std::string> compared;
    for (size_t i = 0; i < args.size() && error.empty(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Only the first '=' splits an argument, so "--out=a=b" gives the value "a=b".
        if (const size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Fetches the option's value, either the part after '=' or the next argument, which it
        // consumes by moving `i` on. The next argument is taken as it is, even if it looks like an
        // option. On false the error is already set.
        auto take = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = "balance: " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Reads a whole number of at least `least`; a failure is left in `error`, which ends the
        // loop.
        auto number = [&](int least, int& out, const char* what) {
            if (!take()) return;
            if (!parseInt(value, out) || out < least)
                error = "balance: " + name + " needs " + what + ", got " + quote(value);
        };
        if (name == "--help" || name == "-h") {
            o.help = true;
            // Help wins at once: later arguments are not read and the checks after the loop do not
            // run.
            return result;
        } else if (name == "--levels") {
            if (take()) error = parseLevels(value, o);
        } else if (name == "--strategy") {
            if (!take()) break;
            const auto& known = knownStrategies();
            // A strategy given twice is kept once, so its runs are not listed double.
            if (std::find(known.begin(), known.end(), value) == known.end())
                error = "balance: unknown strategy " + quote(value) + " (greedy, no-ads or frugal)";
            else if (std::find(o.strategies.begin(), o.strategies.end(), value) ==
                     o.strategies.end())
                o.strategies.push_back(value);
        } else if (name == "--runs") {
            number(1, o.runs, "a number of runs >= 1");
        } else if (name == "--seed") {
            if (!take()) break;
            const char* end = value.data() + value.size();
            // The seed is unsigned, so from_chars refuses "-1" by itself, along with values beyond
            // 64 bits.
            auto [ptr, ec] = std::from_chars(value.data(), end, o.seed);
            if (value.empty() || ec != std::errc() || ptr != end)
                error = "balance: --seed needs a whole number >= 0, got " + quote(value);
        } else if (name == "--remote-config") {
            if (take()) remoteConfig = value;
        } else if (name == "--compare") {
            // The two files must be separate arguments, since the form with '=' could carry only
            // one.
            if (inlineValue || i + 2 >= args.size()) {
                error = "balance: --compare needs two configuration files";
                break;
            }
            compared = {args[i + 1], args[i + 2]};
            i += 2;
        } else if (name == "--jobs") {
            number(1, o.jobs, "a number of processes >= 1");
        } else if (name == "--out") {
            if (take()) o.outDir = value;
            o.outGiven = true;
            // The value can be empty through "--out=" or an empty argument; an error from take()
            // is kept rather than replaced.
            if (error.empty() && o.outDir.empty()) error = "balance: --out needs a folder";
        } else if (name == "--stuck-after") {
            if (!take()) break;
            const char* end = value.data() + value.size();
            auto [ptr, ec] = std::from_chars(value.data(), end, o.stuckAfter);
            // from_chars also reads "inf" and "nan" as numbers, which would be no usable limit, so
            // finiteness is tested apart.
            if (value.empty() || ec != std::errc() || ptr != end || !std::isfinite(o.stuckAfter) ||
                o.stuckAfter <= 0)
                error = "balance: --stuck-after needs a number of game seconds > 0, got " +
                        quote(value);
        } else if (name == "--list-jobs") {
            o.listJobs = true;
        } else if (name == "--collect") {
            if (take()) o.collectDir = value;
            if (error.empty() && o.collectDir.empty()) error = "balance: --collect needs a folder";
        } else if (name == "--start-store") {
            number(1, o.startStoreLevel, "a level number >= 1");
        } else if (name == "--data-dir") {
            if (take()) o.dataDir = value;
        } else {
            error = "balance: unknown option " + quote(name) +
                    " (pinbounce balance --help lists the options)";
        }
    }
    if (!error.empty()) return result;
    // This request needs only a level and a folder, so it returns before the other options are
    // checked or completed.
    if (o.startStoreLevel > 0) {
        if (o.dataDir.empty()) error = "balance: --start-store needs --data-dir";
        return result;
    }
    if (!remoteConfig.empty() && !compared.empty()) {
        error = "balance: --remote-config and --compare do not go together";
        return result;
    }
    if (o.listJobs && !o.collectDir.empty()) {
        error = "balance: --list-jobs and --collect do not go together";
        return result;
    }
    if (o.strategies.empty()) o.strategies.push_back("greedy");
    if (!compared.empty()) {
        o.compare = true;
        for (const std::string& path : compared) {
            Configuration c;
            if (std::string problem = configurationOf("--compare", path, c); !problem.empty()) {
                error = problem;
                return result;
            }
            o.configurations.push_back(c);
        }
        // Two files called remote.json in different folders become "remote-1" and "remote-2". With
        // equal names their results would fall into one group in the charts.
        if (o.configurations[0].name == o.configurations[1].name) {
            o.configurations[0].name += "-1";
            o.configurations[1].name += "-2";
        }
    } else if (!remoteConfig.empty()) {
        Configuration c;
        if (std::string problem = configurationOf("--remote-config", remoteConfig, c);
            !problem.empty()) {
            error = problem;
            return result;
        }
        o.configurations.push_back(c);
    } else {
        o.configurations.push_back(Configuration{"default", "", true});
    }
    return result;
}

std::string balanceHelpText() {
    return "Usage: pinbounce balance [options]    play levels headless with the bot and report\n"
           "\n"
           "  --levels A-B          the levels to play, from 1 to 10 (default 1-10)\n"
           "  --strategy S          the bot's strategy: greedy, no-ads or frugal (repeatable;\n"
           "                        default greedy)\n"
           "  --runs N              runs of each level and strategy (default 1)\n"
           "  --seed N              the seed the runs' seeds are derived from (default 1)\n"
           "  --remote-config F     play with the remote values of the JSON file F\n"
           "  --compare F1 F2       play with each of two remote configurations\n"
           "  --jobs N              processes at once (default: the machine's cores)\n"
           "  --out DIR             where the report and charts go (default balance-out)\n"
           "  --stuck-after S       game seconds after which a level counts as stuck (default "
           "1800)\n"
           "  --list-jobs           print one shell command per job instead (GNU parallel)\n"
           "  --collect DIR         build the report from the records in DIR/records\n"
           "  --start-store L --data-dir D\n"
           "                        write the store level L starts with into D\n"
           "  --help                show this list\n"
           "\n"
           "docs/balance.md describes the report, the charts and spreading the jobs.\n";
}

}  // namespace app::balance
