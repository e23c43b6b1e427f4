/*
 * Kills headless pinbounce runs at chosen game times or between the statements of a save, and
 * checks that the saved game survives. prepare must come first: it plays the session's legs in
 * order without a kill, fills legs_ and reference_, and keeps a copy of the data folder from
 * before each leg. play tests one moment from such a copy, while chain strings moments together on
 * one folder. Both go through stageOf and killAndRestart, which compares the store on disk with
 * the flush log of an unkilled run. playOn then finishes the session, and wholeness judges each
 * stored state by arithmetic alone.
 */
#include "CrashSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "../support/Processes.h"

#include "pb/prefs/PreferenceStore.h"

// POSIX leaves it to the program to declare environ. runProcess filters the inherited variables
// out of it.
extern char** environ;

namespace killtest {

namespace fs = std::filesystem;

namespace {

// Slack for comparing game times held as doubles, such as a logged flush time against a multiple
// of kFrame.
constexpr double kTimeTolerance = 1e-6;
// A restarted leg gets this much more game time than the reference needed for what was left.
constexpr double kRestartSlack = 10;
// How long one run of pinbounce may take in wall time before it counts as hung.
constexpr auto kRunDeadline = std::chrono::seconds(120);

// Keeps the end of the text, since a failing process usually names the cause last. The leading
// dots show that something was cut.
std::string tail(const std::string& text) {
    return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text;
}

// Returns the flushes in the order the run logged them. resolve and killAndRestart rely on that
// order when they take the first or last match. A file that cannot be opened gives an empty list.
std::vector<Flush> readFlushLog(const std::string& path) {
    std::vector<Flush> flushes;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const json j = json::parse(line, nullptr, false);
        // Parsing runs without exceptions, so a broken line comes back as a discarded value, which
        // is not an object.
        if (!j.is_object()) continue;
        Flush f;
        f.number = j.value("flush", 0);
        f.time = j.value("time", 0.0);
        f.since = j.value("since", 0.0);
        // Two statements for every flush, one more if it cleared the store, and one per write. A
        // flush that cleared and wrote 5 values has 2 + 1 + 5 = 8, so resolve accepts the
        // statement numbers 0 to 8 for it.
        f.statements = 2 + (j.value("cleared", false) ? 1 : 0) + j.value("writes", 0);
        f.values = j.value("values", json::object());
        flushes.push_back(std::move(f));
    }
    return flushes;
}

// The data folder's store as key -> value, as a fresh start of the game reads it.
json readStore(const std::string& dataDir) {
    const fs::path file = fs::path(dataDir) / "prefs.db";
    json values = json::object();
    std::error_code ec;
    // Before the first leg there is no store yet. The empty object lets intOr supply a new game's
    // defaults.
    if (!fs::exists(file, ec)) return values;
    pb::PreferenceStore store(file.string(), pb::PreferenceStore::Access::ReadOnly);
    for (const std::string& key : store.keys()) {
        // Two reads with different fallbacks find out the type: a key that hands back both
        // fallbacks, 0 and then 1, holds no integer and is read as text. A stored 0 gives 0 and 0,
        // a stored 1 gives 1 and 1, so neither is mistaken for text.
        if (store.getInt(key, 0) == 0 && store.getInt(key, 1) == 1)
            values[key] = store.getString(key);
        else
            values[key] = store.getInt(key);
    }
    return values;
}

// Replaces the target folder. The old one goes first, because files left from an earlier run would
// otherwise mix with the copy. Only the parent is created here; fs::copy makes the folder itself.
void copyFolder(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::copy(from, to, fs::copy_options::recursive, ec);
}

// A missing key and a value of another type both give the fallback, so a caller can pass what a
// new game starts with, such as 1 for SceneSaved.
int intOr(const json& values, const std::string& key, int fallback) {
    const auto it = values.find(key);
    return it != values.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

// Two passes are needed: the first finds wanted keys that are missing or differ, the second finds
// keys that only the store has. Equal objects give an empty string.
std::string describeDifference(const json& got, const json& want) {
    std::string out;
    for (const auto& [key, value] : want.items()) {
        if (!got.contains(key))
            out += " " + key + " missing (want " + value.dump() + ");";
        else if (got[key] != value)
            out += " " + key + " = " + got[key].dump() + " (want " + value.dump() + ");";
    }
    for (const auto& [key, value] : got.items())
        if (!want.contains(key)) out += " " + key + " = " + value.dump() + " unexpected;";
    return out;
}

// Grows fourfold per level and stops growing at level 10: level 1 gives 1, level 3 gives 4 * 4 =
// 16, and level 10 or higher gives 4^9 = 262144.
int64_t levelMultiplier(int level) {
    int64_t m = 1;
    for (int i = 1; i < std::min(level, 10); ++i) m *= 4;
    return m;
}

// The summary line of a headless run, or null.
json summaryOf(const std::string& out) {
    // Only the last line that is not empty counts, so other output may come before it. A run that
    // printed nothing parses to a discarded value, which the is_object check in killAndRestart
    // catches.
    std::string last;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) last = line;
    return json::parse(last, nullptr, false);
}

// The lines of a leg's script after game time `from`, moved to start one second into a run
// that first taps the start overlay away.
std::string continuedScript(const std::string& script, double from) {
    // Both taps come before any moved line, since those all land later than one second into the
    // run.
    std::string out =
        "{\"t\": 0.5, \"action\": \"press\", \"x\": 0, \"y\": 0}\n"
        "{\"t\": 0.6, \"action\": \"release\", \"x\": 0, \"y\": 0}\n";
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_object()) continue;
        const double t = j.value("t", 0.0);
        // Drops the input the saved state already stands past, and also the leg's first second,
        // whose place the opening tap above takes.
        if (t <= from + kTimeTolerance || t < 1.0) continue;
        // Must agree with the offset of resume - 1 in stageOf. With from = 12.5, a line at 14
        // moves to 2.5, and resolve maps leg time 14 to 14 - 11.5 = 2.5 as well.
        j["t"] = t - from + 1.0;
        out += j.dump() + "\n";
    }
    return out;
}

// What the rewards claimed in the data folder's runs from `firstRun` on allow.
Allowance claimedSince(const std::string& dataDir, int firstRun) {
    Allowance a;
    std::ifstream in(fs::path(dataDir) / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
        const json e = json::parse(line, nullptr, false);
        // Rewards from before the test's own runs must not loosen its checks. An event without a
        // run number counts as run 0 and is passed over too, as firstRun is at least 1.
        if (!e.is_object() || e.value("run", 0) < firstRun) continue;
        const std::string event = e.value("event", "");
        if (event == "highlevel_ball_claimed" || event == "giftbox_claimed_ball" ||
            event == "rainbow_balls_rw_claimed")
            a.moreBalls = true;
        if (event == "newrope_rw_claimed" || event == "mergeballs_rw_claimed" ||
            event == "newball_rw_claimed")
            a.freeBuys = true;
        if (event == "reset_ropes_rw_claimed") a.ropesReset = true;
    }
    return a;
}

// The highest run number in the event log, or 0 without a log. Callers take it plus one as
// firstRun before they start the game, so that claimedSince sees only the rewards of their own
// runs.
int runsIn(const std::string& dataDir) {
    int last = 0;
    std::ifstream in(fs::path(dataDir) / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
        const json e = json::parse(line, nullptr, false);
        if (e.is_object()) last = std::max(last, e.value("run", 0));
    }
    return last;
}

}  // namespace

// Runs one process to its end and collects its output with its exit code or signal. Each env entry
// must have the form NAME=value, because the part up to the equals sign decides which inherited
// entry it replaces.
Run runProcess(const std::string& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& env) {
    Run result;
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these descriptors out of the new program. The copies that dup2 makes in the
    // child do not carry the flag, so its stdout and stderr stay open across execve.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        result.err = "pipe failed";
        return result;
    }
    // execve wants arrays of pointers that end in null. These point into exe, args and env without
    // copying the text, and they are built before the fork so that the child has nothing left to
    // allocate.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> names;
    for (const auto& e : env) names.push_back(e.substr(0, e.find('=') + 1));
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // Inherited PINBOUNCE_ variables are dropped, so a kill point or log path set in the
        // caller's environment cannot reach a run that did not ask for it. The names keep their
        // equals sign, so FOO= does not also match FOOBAR=1.
        bool replaced = entry.starts_with("PINBOUNCE_");
        for (const auto& n : names) replaced = replaced || entry.starts_with(n);
        if (!replaced) envp.push_back(*e);
    }
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    // If execve fails, the child leaves with 127, the code shells use for a command not found.
    // Callers then see an ordinary exit with a nonzero code.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent has closed its write ends by now. If it still held them, the pipes would never
    // report end of file and each run would last until the deadline.
    const auto deadline = std::chrono::steady_clock::now() + kRunDeadline;
    const bool late = !pbtest::drainPipes(outPipe[0], errPipe[0], deadline, result.out, result.err);
    if (late) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Returns before the signal is recorded. killAndRestart takes SIGKILL as proof that the run
    // died at its kill point, and the kill sent for a hung run must not pass for that.
    if (late) {
        result.err += "\n(hung: killed after the deadline)";
        return result;
    }
    result.exited = WIFEXITED(status);
    if (result.exited) result.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

CrashSession::CrashSession(std::string sessionDir, std::string workDir, std::string exe)
    : sessionDir_(std::move(sessionDir)), workDir_(std::move(workDir)), exe_(std::move(exe)) {}

// Legs are numbered from 1 here and in Moment, while legs_ and reference_ are indexed from 0.
std::string CrashSession::legFolder(int leg) const {
    return (fs::path(workDir_) / "reference" / ("start-leg" + std::to_string(leg))).string();
}

// Starts from an empty work folder, so results of an earlier session there are lost. The caller
// must pass an empty error, because the return value at the end depends on whether anything was
// added to it.
bool CrashSession::prepare(std::string& error) {
    std::error_code ec;
    fs::remove_all(workDir_, ec);
    fs::create_directories(fs::path(workDir_) / "reference", ec);
    legs_.clear();
    reference_.clear();
    std::ifstream session(fs::path(sessionDir_) / "session.txt");
    for (std::string line; std::getline(session, line);) {
        std::istringstream words(line);
        int number = 0;
        Leg leg;
        std::string script;
        // Blank lines and lines with missing fields fail the extraction and are skipped like
        // comments. The number is only read past: a leg's number comes from its place among the
        // lines that were accepted.
        if (line.find('#') == 0 || !(words >> number >> script >> leg.seconds >> leg.reaches))
            continue;
        leg.script = (fs::path(sessionDir_) / script).string();
        legs_.push_back(leg);
    }
    if (legs_.empty()) {
        error = "no legs in " + sessionDir_ + "/session.txt";
        return false;
    }
    const std::string data = (fs::path(workDir_) / "reference" / "data").string();
    fs::create_directories(data, ec);
    fs::copy_file(fs::path(sessionDir_) / "remote-config.json",
                  fs::path(data) / "remote-config.json", ec);
    for (size_t i = 0; i < legs_.size(); ++i) {
        const int leg = static_cast<int>(i) + 1;
        // The copy has to be made before the leg runs. All legs play in the same data folder, so
        // each one goes on from the store the one before it left.
        copyFolder(data, legFolder(leg));
        const std::string log =
            (fs::path(workDir_) / "reference" / ("leg" + std::to_string(leg) + ".flushes.jsonl"))
                .string();
        const Run run =
            runProcess(exe_,
                       {"--headless", "--seconds", std::to_string(legs_[i].seconds), "--data-dir",
                        data, "--script", legs_[i].script},
                       {std::string(pb::PreferenceStore::kFlushLogVariable) + "=" + log});
        if (!run.exited || run.code != 0) {
            error = "the reference's leg " + std::to_string(leg) + " failed: " + tail(run.err);
            return false;
        }
        // Keeps reference_ in step with legs_: entry i holds the flushes of leg i + 1.
        reference_.push_back(readFlushLog(log));
        for (const Flush& f : reference_.back()) {
            // Problems in the reference are gathered over all legs instead of stopping at the
            // first, since a state that breaks the rules without a kill would make every later
            // comparison meaningless.
            for (const std::string& problem : wholeness(f.values)) {
                error += "the reference's leg " + std::to_string(leg) + " wrote a state that is " +
                         "not whole at flush " + std::to_string(f.number) + " (game time " +
                         std::to_string(f.time) + "): " + problem + "\n";
            }
        }
    }
    return error.empty();
}

// Reads a name, a leg and a kill point per line. The kill point stays text here; resolve reads it
// once the flushes of the run are known.
std::vector<Moment> CrashSession::table(const std::string& sessionDir) {
    std::vector<Moment> moments;
    std::ifstream in(fs::path(sessionDir) / "moments.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Moment m;
        if (line.find('#') == 0 || !(words >> m.name >> m.leg >> m.when)) continue;
        moments.push_back(m);
    }
    return moments;
}

// Spaces count moments evenly over the whole session, even ones as times and odd ones as flush
// statements. It needs the legs and flushes that prepare fills in.
std::vector<Moment> CrashSession::spread(int count) const {
    std::vector<Moment> moments;
    double total = 0;
    for (const Leg& leg : legs_) total += leg.seconds;
    for (int i = 0; i < count; ++i) {
        // The middle of the i-th slice, then turned into a time within its leg. With legs of 60
        // and 40 s and 4 moments, i = 2 gives 100 * 2.5 / 4 = 62.5, which is 2.5 s into leg 2.
        double at = total * (i + 0.5) / count;
        size_t leg = 0;
        while (leg + 1 < legs_.size() && at >= legs_[leg].seconds) at -= legs_[leg++].seconds;
        Moment m;
        m.leg = static_cast<int>(leg) + 1;
        const std::vector<Flush>& flushes = reference_[leg];
        if (i % 2 == 1 && !flushes.empty()) {
            // The first flush at or after that time, at a statement that steps along.
            const Flush* chosen = &flushes.back();
            for (const Flush& f : flushes)
                if (f.time + kTimeTolerance >= at) {
                    chosen = &f;
                    break;
                }
            // Odd i of 1, 3, 5 give statements 0, 1, 2 and so on, wrapping round. The + 1 lets the
            // last choice be a kill after the final statement, when the flush has landed.
            const int statement = (i / 2) % (chosen->statements + 1);
            m.when = "flush:" + std::to_string(chosen->number) + ":" + std::to_string(statement);
        } else {
            m.when = "time:" + std::to_string(at);
        }
        m.name = "Spread" + std::to_string(i) + "_leg" + std::to_string(m.leg) + "_" + m.when;
        // The name also becomes a folder name in play and chain, so separators are replaced:
        // flush:7:1 ends up as flush_7_1.
        for (char& c : m.name)
            if (c == ':' || c == '.') c = '_';
        moments.push_back(m);
    }
    return moments;
}

// Turns a moment's text into the kill point for one particular run. Moments are written in leg
// time, but the stage may be a continued run whose clock is shifted and whose flushes differ from
// the reference. The moment's leg must be between 1 and the number of legs, as it indexes
// reference_. On failure it returns nothing and sets error.
std::optional<CrashSession::Kill> CrashSession::resolve(const Moment& moment, const Stage& stage,
                                                        std::string& error) const {
    const std::vector<Flush>& flushes = stage.flushes;
    const std::vector<Flush>& legFlushes = reference_[static_cast<size_t>(moment.leg) - 1];
    // Game time of the leg as the run plays it.
    const auto inRun = [&](double legTime) { return legTime - stage.offset; };
    const std::string& when = moment.when;
    const auto colon = when.find(':');
    const std::string kind = when.substr(0, colon);
    std::vector<double> args;
    // Splits what follows the kind at each colon, so flush:7:2 gives 7 and 2. After the last colon
    // next is npos, and substr then takes the rest of the text.
    for (size_t at = colon; at != std::string::npos;) {
        const size_t next = when.find(':', at + 1);
        args.push_back(std::atof(when.substr(at + 1, next - at - 1).c_str()));
        at = next;
    }
    const Flush* wipe = nullptr;
    // Recognises the flush that wiped the store for a new level by its content: a level above 1,
    // few values, and no counters or earnings yet. The run's first flush is ruled out, and the
    // first match wins.
    for (const Flush& f : flushes)
        if (!wipe && f.values.contains("SceneSaved") && f.statements > 0 && f.values.size() <= 8 &&
            !f.values.contains("NewBallLevel") && !f.values.contains("totalMoneySTR") &&
            intOr(f.values, "SceneSaved", 1) > 1 && &f != &flushes.front())
            wipe = &f;
    const auto frameKill = [&](double frameTime) -> std::optional<Kill> {
        // In a chain the saved game may already stand past the moment, which makes its time in
        // this run zero or negative. One frame is the earliest time accepted.
        if (frameTime < kFrame - kTimeTolerance) {
            error = "the moment was passed before this run began";
            return std::nullopt;
        }
        Kill k;
        // Snaps to a whole frame, then asks for the kill half a frame earlier. That keeps the text
        // well away from a frame boundary, where rounding could pick the neighbouring frame.
        k.frameTime = std::round(frameTime / kFrame) * kFrame;
        k.variable = "time:" + std::to_string(k.frameTime - kFrame / 2);
        return k;
    };
    const auto flushKill = [&](const Flush* f, int statement) -> std::optional<Kill> {
        if (!f) {
            error = "no such flush in the reference";
            return std::nullopt;
        }
        if (statement < 0 || statement > f->statements) {
            error = "flush " + std::to_string(f->number) + " runs " +
                    std::to_string(f->statements) + " statements";
            return std::nullopt;
        }
        Kill k;
        k.flush = f->number;
        // The statement number is how many statements run before the kill. Only when all of them
        // have run is the flush expected on disk; killAndRestart picks the state it wants by this.
        k.landed = statement == f->statements;
        k.frameTime = f->time;
        k.variable = "flush:" + std::to_string(f->number) + ":" + std::to_string(statement);
        return k;
    };
    // The first frame at or after the given time. Taking off the tolerance before ceil keeps a
    // time that sits on a frame, give or take rounding, from moving to the next one.
    if (kind == "time" && args.size() == 1)
        return frameKill(std::ceil(inRun(args[0]) / kFrame - kTimeTolerance) * kFrame);
    // One frame later than the input, so that the frame handling the click is part of what the
    // kill interrupts.
    if (kind == "click" && args.size() == 1) return frameKill(inRun(args[0]) + kFrame);
    if (kind == "wipe" && args.size() == 1) {
        if (!wipe) {
            error = "the reference's leg " + std::to_string(moment.leg) + " has no wipe";
            return std::nullopt;
        }
        return frameKill(wipe->time + args[0] * kFrame);
    }
    if (kind == "flush" && args.size() == 2) {
        // The K-th flush of the leg, as the first flush of the run at or after its game time.
        const Flush* inLeg = nullptr;
        // The number refers to the reference's leg, and a continued run counts its flushes afresh.
        // So the flush is first looked up there for its time, and that time then picks a flush of
        // this run.
        for (const Flush& candidate : legFlushes)
            if (candidate.number == static_cast<int>(args[0])) inLeg = &candidate;
        const Flush* f = nullptr;
        for (const Flush& candidate : flushes)
            if (!f && inLeg && inRun(inLeg->time) > -kTimeTolerance &&
                candidate.time + kTimeTolerance >= inRun(inLeg->time))
                f = &candidate;
        return flushKill(f, static_cast<int>(args[1]));
    }
    if (kind == "wipeflush" && args.size() == 1) return flushKill(wipe, static_cast<int>(args[0]));
    if (kind == "mostlostflush" && args.size() == 1) {
        // The flush whose oldest change is the oldest at its time: a kill inside it loses the
        // most.
        const Flush* most = nullptr;
        // On a tie within the tolerance the earlier flush is kept.
        for (const Flush& f : flushes)
            if (!most || f.time - f.since > most->time - most->since + kTimeTolerance) most = &f;
        return flushKill(most, static_cast<int>(args[0]));
    }
    if (kind == "flushafter" && args.size() == 2) {
        const Flush* f = nullptr;
        for (const Flush& candidate : flushes)
            if (!f && inRun(args[0]) > -kTimeTolerance &&
                candidate.time + kTimeTolerance >= inRun(args[0]))
                f = &candidate;
        return flushKill(f, static_cast<int>(args[1]));
    }
    error = "cannot read the moment " + when;
    return std::nullopt;
}

// Checks that the values of one store fit together, without knowing how the game got there, and
// returns a line for each rule broken. A half-written save shows up as counters, money and balls
// that disagree. An allowance turns some equalities into lower bounds.
std::vector<std::string> CrashSession::wholeness(const json& values, const Allowance& allowed) {
    std::vector<std::string> problems;
    const int level = intOr(values, "SceneSaved", 1);
    const int ballLevel = std::min(level, 10);
    const int64_t multiplier = levelMultiplier(level);
    // Money: what the level started with, plus what was earned, less what the counters paid.
    const int64_t start = level == 1 ? 500 : 500 * multiplier;
    const int newBall = intOr(values, "NewBallLevel", 1);
    const int merge = intOr(values, "MergeBallLevel", 1);
    const int newRope = intOr(values, "NewRopeLevel", 1);
    // The k-th purchase costs base * multiplier * k, and a counter starts at 1, so this is the sum
    // over k from 1 to counter - 1. At level 1, NewBallLevel 4 has paid 15 * (1 + 2 + 3) = 90.
    const auto paid = [&](int64_t base, int64_t counter) {
        return base * multiplier * counter * (counter - 1) / 2;
    };
    int64_t earned = 0;
    if (values.contains("totalMoneySTR")) {
        const json& text = values["totalMoneySTR"];
        if (!text.is_string()) {
            problems.push_back("totalMoneySTR is not text");
        } else {
            earned = std::atoll(text.get<std::string>().c_str());
        }
    }
    const int64_t money = intOr(values, "Money", static_cast<int>(start));
    const int64_t expected =
        start + earned - paid(15, newBall) - paid(45, merge) - paid(112, newRope);
    // A free buy raises a counter without taking money, so the player may hold more than the
    // counters suggest, but not less.
    if (allowed.freeBuys ? money < expected : money != expected) {
        problems.push_back("Money " + std::to_string(money) + " is not the level's start " +
                           std::to_string(start) + " + earned " + std::to_string(earned) +
                           " - the prices the counters paid = " + std::to_string(expected));
    }
    // Balls: the starting ball and one per ball bought, all of the level's ball level, and a
    // merge turns three into one of the next level (three times the worth).
    int64_t worth = 0;
    int64_t count = 0;
    for (int n = 1; n <= 10; ++n) {
        // With nothing saved, a game has one ball of the first kind; all other counts default to
        // none.
        const int balls = intOr(values, "Lvl" + std::to_string(n) + "BallCount", n == 1 ? 1 : 0);
        if (balls == 0) continue;
        // Balls below the level's own ball level cannot exist, as buying and merging only make
        // that level or higher ones.
        if (n < ballLevel) {
            problems.push_back("Lvl" + std::to_string(n) + "BallCount is " + std::to_string(balls) +
                               " at level " + std::to_string(level));
            continue;
        }
        // Worth is 3 to the power of the steps above the ball level. After 4 balls bought and one
        // merge at level 1, there are 2 balls of Lvl1 and 1 of Lvl2: worth 2 + 3 = 5, which equals
        // NewBallLevel 5.
        int64_t w = 1;
        for (int i = ballLevel; i < n; ++i) w *= 3;
        worth += w * balls;
        count += balls;
    }
    if (allowed.moreBalls ? worth < newBall : worth != newBall) {
        problems.push_back("the balls are worth " + std::to_string(worth) +
                           " starting balls, but NewBallLevel " + std::to_string(newBall) +
                           " counts one and the ones bought");
    }
    // Each merge takes away two balls, and MergeBallLevel starts at 1. In the same example
    // NewBallLevel 5 and MergeBallLevel 2 make 5 - 2 = 3 balls.
    const int64_t made = int64_t{newBall} - 2 * (int64_t{merge} - 1);
    if (allowed.moreBalls ? count < made : count != made) {
        problems.push_back(std::to_string(count) + " balls, but NewBallLevel " +
                           std::to_string(newBall) + " and MergeBallLevel " +
                           std::to_string(merge) + " make " +
                           std::to_string(newBall - 2 * (merge - 1)));
    }
    // Ropes: the ropes counted as set are those whose saved position says so.
    if (values.contains("LoadedRopeCount") && !allowed.ropesReset) {
        int set = 0;
        for (int i = 0; i < 64; ++i) set += intOr(values, "Rope" + std::to_string(i), 0) != 0;
        const int loaded = intOr(values, "LoadedRopeCount", 0);
        if (set != loaded)
            problems.push_back("LoadedRopeCount " + std::to_string(loaded) + " but " +
                               std::to_string(set) + " ropes saved as set");
        if (loaded > newRope + 1)
            problems.push_back("LoadedRopeCount " + std::to_string(loaded) +
                               " is more than the ropes had (NewRopeLevel " +
                               std::to_string(newRope) + ")");
    }
    // A wipe lands whole: a later level without its own counters yet holds exactly the
    // re-seeded money and the one starting ball.
    if (level > 1 && !values.contains("totalMoneySTR") && !values.contains("NewBallLevel") &&
        !values.contains("LoadedRopeCount")) {
        for (const char* kept : {"key_versionCorvid", "Tutorial", "Money"})
            if (!values.contains(kept))
                problems.push_back(std::string("the wipe's ") + kept + " is missing");
        if (intOr(values, "Lvl" + std::to_string(ballLevel) + "BallCount", -1) != 1)
            problems.push_back("the wipe's starting ball is missing");
    }
    return problems;
}

// Kills one run in the data folder, checks what is left on disk, then boots from it. Findings go
// into the outcome. The result is the flush the disk should stand at, or null if the run had saved
// nothing yet or the kill did not happen. It points into stage.flushes, so the stage must outlive
// it.
const Flush* CrashSession::killAndRestart(const Moment& moment, const Stage& stage,
                                          const std::string& data, const fs::path& dir,
                                          Outcome& outcome) const {
    auto& failures = outcome.failures;
    std::string error;
    const std::optional<Kill> kill = resolve(moment, stage, error);
    if (!kill) {
        // In a chain an earlier restart can put a moment out of reach, so it is skipped there.
        // From a leg's own start it has to be reachable.
        if (stage.chained)
            outcome.skipped = error;
        else
            failures.push_back(moment.when + ": " + error);
        return nullptr;
    }
    const std::string flushLog = std::string(pb::PreferenceStore::kFlushLogVariable) + "=";
    // Must be read before the killed run touches the folder: it is the state to expect if the kill
    // comes before any flush has landed.
    const json start = readStore(data);

    // The kill.
    const Run killed = runProcess(exe_,
                                  {"--headless", "--seconds", std::to_string(stage.seconds),
                                   "--data-dir", data, "--script", stage.script},
                                  {"PINBOUNCE_KILL_AT=" + kill->variable,
                                   flushLog + (dir / "killed.flushes.jsonl").string()});
    if (killed.signal != SIGKILL) {
        failures.push_back("the run was not killed (" + kill->variable + "): " + tail(killed.err));
        return nullptr;
    }

    // The store is a state the game wrote: the unkilled run's last one before the kill.
    const Flush* expected = nullptr;
    const Flush* next = nullptr;
    // Ends with the last flush that should be on disk and the first one that should not. This
    // takes the killed run to write the same states as the unkilled one up to the kill.
    for (const Flush& f : stage.flushes) {
        const bool before =
            kill->flush ? (f.number < *kill->flush || (f.number == *kill->flush && kill->landed))
                        : f.time <= kill->frameTime + kTimeTolerance;
        if (before)
            expected = &f;
        else if (!next)
            next = &f;
    }
    const json disk = readStore(data);
    const json want = expected ? expected->values : start;
    outcome.restoredFlush = expected ? expected->number : 0;
    // A difference does not end the test here, so that the checks below can add what else is
    // wrong.
    if (disk != want) {
        failures.push_back("after the kill the store is not the state the game wrote at flush " +
                           std::to_string(outcome.restoredFlush) + ":" +
                           describeDifference(disk, want));
    }
    for (const std::string& problem : wholeness(disk, stage.allowed))
        failures.push_back("after the kill the store is not whole: " + problem);

    // Progress lost: the game time from the start of the frame that made the oldest change
    // missing on disk to the end of the frame that died.
    if (next && next->since <= kill->frameTime + kTimeTolerance)
        outcome.lostSeconds = std::max(0.0, kill->frameTime - next->since + kFrame);
    // With a kill at 20 and the next flush's oldest change at 18.5, the loss is 1.5 s plus one
    // frame. If that change came only after the kill, nothing was waiting to be saved. The value
    // is set only where next exists, which the message relies on.
    if (outcome.lostSeconds > kMostLost + kTimeTolerance) {
        failures.push_back("the kill lost " + std::to_string(outcome.lostSeconds) +
                           " s of progress (the oldest change not saved was made at " +
                           std::to_string(next->since) + ")");
    }

    // The restart boots from that state.
    const Run boot = runProcess(exe_, {"--headless", "--seconds", "0.5", "--data-dir", data}, {});
    const json summary = summaryOf(boot.out);
    if (!boot.exited || boot.code != 0 || !summary.is_object()) {
        failures.push_back("the restart did not boot: " + tail(boot.err));
        return expected;
    }
    json balls = json::array();
    for (int n = 1; n <= 10; ++n)
        balls.push_back(intOr(disk, "Lvl" + std::to_string(n) + "BallCount", n == 1 ? 1 : 0));
    int ropes = 0;
    for (int i = 0; i < 64; ++i) ropes += intOr(disk, "Rope" + std::to_string(i), 0) != 0;
    // A field the summary lacks becomes null here and so shows up as a difference, not as a
    // default that might match.
    const json booted = {{"level", summary.value("level", json())},
                         {"money", summary.value("money", json())},
                         {"earned", summary.value("earned", json())},
                         {"balls", summary.value("balls", json())},
                         {"ropesSet", summary.value("ropesSet", json())}};
    const json saved = {
        {"level", intOr(disk, "SceneSaved", 1)},
        {"money", intOr(disk, "Money", 500)},
        {"earned", disk.contains("totalMoneySTR") && disk["totalMoneySTR"].is_string()
                       ? std::atoll(disk["totalMoneySTR"].get<std::string>().c_str())
                       : 0},
        {"balls", balls},
        // A board with no rope saved yet has its starting rope on its pins.
        {"ropesSet", std::max(ropes, 1)}};
    if (booted != saved)
        failures.push_back("the restart booted " + booted.dump() + " from " + saved.dump());
    const json afterBoot = readStore(data);
    // Only the keys that were on disk have to keep their values; booting may add new ones.
    for (const auto& [key, value] : disk.items())
        if (!afterBoot.contains(key) || afterBoot[key] != value)
            failures.push_back("booting changed " + key + " from " + value.dump() + " to " +
                               (afterBoot.contains(key) ? afterBoot[key].dump() : "nothing"));
    return expected;
}

// Describes the run that plays a leg, either whole or from leg time resume on; a negative resume
// means the whole leg. The flushes are left for the caller to fill in.
CrashSession::Stage CrashSession::stageOf(int leg, double resume, const fs::path& dir) const {
    const Leg& l = legs_[static_cast<size_t>(leg) - 1];
    Stage stage;
    if (resume < 0) {
        stage.script = l.script;
        stage.seconds = l.seconds;
    } else {
        fs::create_directories(dir);
        stage.script = (dir / "continued.jsonl").string();
        std::ofstream(stage.script) << continuedScript(l.script, resume);
        // The extra second makes up for the opening taps. For a leg of 60 s resumed at 40, the run
        // lasts 60 - 40 + 1 + 10 = 31 s.
        stage.seconds = l.seconds - resume + 1 + kRestartSlack;
        stage.offset = resume - 1;
    }
    return stage;
}

// Plays the rest of the session on the folder without kills. Only the first leg is resumed
// partway; later ones run whole from the store the previous leg left. A failed run ends it, while
// a state or level that is wrong is noted and play goes on.
bool CrashSession::playOn(int fromLeg, double resume, const std::string& data, const fs::path& dir,
                          int firstRun, bool reachLevels, Outcome& outcome) const {
    int reached = intOr(readStore(data), "SceneSaved", 1);
    for (size_t i = static_cast<size_t>(fromLeg) - 1; i < legs_.size(); ++i) {
        const Stage stage = stageOf(static_cast<int>(i) + 1,
                                    i == static_cast<size_t>(fromLeg) - 1 ? resume : -1, dir);
        const std::string log = (dir / ("leg" + std::to_string(i + 1) + ".flushes.jsonl")).string();
        const Run run =
            runProcess(exe_,
                       {"--headless", "--seconds", std::to_string(stage.seconds), "--data-dir",
                        data, "--script", stage.script},
                       {std::string(pb::PreferenceStore::kFlushLogVariable) + "=" + log});
        if (!run.exited || run.code != 0) {
            outcome.failures.push_back("the restarted leg " + std::to_string(i + 1) +
                                       " failed: " + tail(run.err));
            return false;
        }
        // Read after the run, so that rewards claimed during it count for the states it wrote.
        const Allowance allowed = claimedSince(data, firstRun);
        for (const Flush& f : readFlushLog(log))
            for (const std::string& problem : wholeness(f.values, allowed))
                outcome.failures.push_back("the restarted leg " + std::to_string(i + 1) +
                                           " wrote a state that is not whole at game time " +
                                           std::to_string(f.time) + ": " + problem);
        const int now = intOr(readStore(data), "SceneSaved", 1);
        // The level may never fall below the highest one seen so far. With reachLevels set, the
        // leg must also get as far as the session file says.
        if (now < std::max(reached, reachLevels ? legs_[i].reaches : 1))
            outcome.failures.push_back(
                "the restarted leg " + std::to_string(i + 1) + " ended at level " +
                std::to_string(now) + ", not at level " +
                std::to_string(std::max(reached, reachLevels ? legs_[i].reaches : 1)));
        reached = std::max(reached, now);
    }
    return true;
}

// Tests one moment by itself, starting from the reference's copy of the data folder, so moments do
// not affect each other and can be played in any order after prepare.
Outcome CrashSession::play(const Moment& moment) const {
    Outcome outcome;
    outcome.moment = moment.name;
    if (moment.leg < 1 || static_cast<size_t>(moment.leg) > legs_.size()) {
        outcome.failures.push_back("no leg " + std::to_string(moment.leg));
        return outcome;
    }
    const fs::path dir = fs::path(workDir_) / "moments" / moment.name;
    const std::string data = (dir / "data").string();
    copyFolder(legFolder(moment.leg), data);
    Stage stage = stageOf(moment.leg, -1, dir);
    // The run starts from the same folder with the same script as the reference's leg, so the
    // reference's flushes serve as its unkilled run.
    stage.flushes = reference_[static_cast<size_t>(moment.leg) - 1];
    const int firstRun = runsIn(data) + 1;
    const Flush* restored = killAndRestart(moment, stage, data, dir, outcome);
    // Playing on from a store already known to be wrong would only add failures that follow from
    // the first. Without a restored flush the leg is resumed from time 0.
    if (outcome.failures.empty()) {
        // The session goes on from where the saved game stands, to its end.
        playOn(moment.leg, restored ? restored->time : 0, data, dir, firstRun, true, outcome);
    }
    outcome.passed = outcome.failures.empty();
    return outcome;
}

// Plays all moments on one folder, so each kill hits a game that has already been through the
// earlier ones. Returns one outcome per moment and a last one, TheEnd, for the stretches played
// without a kill.
std::vector<Outcome> CrashSession::chain(const std::vector<Moment>& moments) const {
    std::vector<Outcome> outcomes;
    const fs::path root = fs::path(workDir_) / "chain";
    const std::string data = (root / "data").string();
    copyFolder(legFolder(1), data);
    const int firstRun = runsIn(data) + 1;
    int leg = 1;
    double resume = -1;  // the leg time the folder's state stands at; -1: the leg's start
    std::vector<Moment> ordered = moments;
    // Play cannot go back to an earlier leg, so moments are put in leg order; the stable sort
    // keeps their given order within a leg.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Moment& a, const Moment& b) { return a.leg < b.leg; });
    Outcome end;
    end.moment = "TheEnd";
    for (size_t step = 0; step < ordered.size(); ++step) {
        const Moment& moment = ordered[step];
        const fs::path dir = root / ("step" + std::to_string(step) + "-" + moment.name);
        fs::create_directories(dir);
        // A leg the moments have left behind plays to its end unkilled.
        while (leg < moment.leg && static_cast<size_t>(leg) < legs_.size()) {
            const Stage rest = stageOf(leg, resume, dir);
            const Run run = runProcess(exe_,
                                       {"--headless", "--seconds", std::to_string(rest.seconds),
                                        "--data-dir", data, "--script", rest.script},
                                       {});
            if (!run.exited || run.code != 0)
                end.failures.push_back("leg " + std::to_string(leg) + " failed: " + tail(run.err));
            // The next leg starts from its own beginning, whatever point this one was resumed at.
            ++leg;
            resume = -1;
        }
        // The run this moment kills, played unkilled first on a copy of the folder.
        Stage stage = stageOf(leg, resume, dir);
        stage.allowed = claimedSince(data, firstRun);
        stage.chained = true;
        const std::string copy = (dir / "unkilled").string();
        // The unkilled run needs its own copy, because it must start from the same state as the
        // killed one and leave the chain's folder untouched. The reference cannot stand in for it
        // once a restart has changed the game.
        copyFolder(data, copy);
        const std::string log = (dir / "unkilled.flushes.jsonl").string();
        runProcess(exe_,
                   {"--headless", "--seconds", std::to_string(stage.seconds), "--data-dir", copy,
                    "--script", stage.script},
                   {std::string(pb::PreferenceStore::kFlushLogVariable) + "=" + log});
        stage.flushes = readFlushLog(log);
        Outcome outcome;
        outcome.moment = moment.name;
        const Flush* restored = killAndRestart(moment, stage, data, dir, outcome);
        // Turns the flush's time in this run back into leg time: with offset 11.5, a flush at 4
        // means the leg stands at 15.5. If nothing was restored, the folder still stands where it
        // did and resume stays.
        if (restored) resume = restored->time + stage.offset;
        outcome.passed = outcome.failures.empty();
        outcomes.push_back(outcome);
    }
    // Many kills close together hold play back (each restart throws its balls anew), so the
    // chain's end asks only that no level is lost.
    playOn(leg, resume, data, root, firstRun, false, end);
    end.passed = end.failures.empty();
    outcomes.push_back(end);
    return outcomes;
}

}  // namespace killtest
