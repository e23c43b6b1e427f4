// The crash test: the real pinbounce plays a scripted session on one data folder and is killed
// with SIGKILL at chosen moments; after each kill it restarts on the same folder. The session,
// the moments and the checks are data (tests/kill/session/); this is the machinery that plays
// them, shared by the ctest cases (tests/kill/KillTest.cpp) and the long-form tool (killtest).
//
// A reference run plays the whole session unkilled with the store's flush log on, so every
// state the game wrote is known with its game time. A moment is then played from the folder as
// the reference had it at the start of the moment's leg; the run is deterministic (same folder,
// script, seed and step), so up to the kill it is the reference run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace killtest {

using nlohmann::json;

// One run of the session: a script played for so many seconds of game time.
struct Leg {
    std::string script;  // path
    double seconds = 0;
    // The level that a restarted run of this leg reaches at least, by play alone (what comes
    // of offers depends on when they come, which a restart moves).
    int reaches = 1;
};

// What rewards granted in a run may add to a state beyond what purchases explain.
struct Allowance {
    bool moreBalls = false;  // balls of a reward (a high-level ball, extra balls, rainbow balls)
    bool freeBuys = false;   // purchases a rewarded video paid for
    bool ropesReset = false;
};

// A state the game wrote: one line of the store's flush log.
struct Flush {
    int number = 0;
    double time = 0;   // game time of the frame that wrote it
    double since = 0;  // game time of the oldest change it carried
    int statements = 0;
    json values;  // key -> int or string
};

// Where a moment kills, as a table line gives it: `time:T` (the first frame at or after game
// time T), `click:T` (the frame that releases the scripted click at T, where the purchase is
// made), `wipe:N` (N frames after the frame of the leg's first wipe, N may be negative),
// `flush:K:S` (inside the K-th flush, after S of its statements), `wipeflush:S` (inside the
// wipe's flush), `flushafter:T:S` (inside the first flush at or after game time T) and
// `mostlostflush:S` (inside the flush whose oldest change is the oldest: where a kill loses
// the most).
struct Moment {
    std::string name;
    int leg = 1;  // from 1
    std::string when;
};

// What a moment came to.
struct Outcome {
    std::string moment;
    bool passed = false;
    std::vector<std::string> failures;
    double lostSeconds = 0;  // game time of progress the kill lost
    int restoredFlush = 0;   // the reference state the folder held after the kill (0: none)
    // In a chain, a moment that the run it would kill does not have (a wipe already behind
    // it, a time the restart has passed) is skipped, for this reason.
    std::string skipped;
};

// How a run of a program ended, with its output.
struct Run {
    bool exited = false;
    int code = -1;
    int signal = 0;  // the signal that ended it, or 0
    std::string out, err;
};

// Runs `exe args` with `env` ("NAME=value") in place of this process's PINBOUNCE_ variables,
// reading its output until it ends; a run past two minutes of wall time is killed as hung.
Run runProcess(const std::string& exe, const std::vector<std::string>& args,
               const std::vector<std::string>& env);

class CrashSession {
public:
    // `sessionDir` holds session.txt, the leg scripts and remote-config.json; `workDir` is a
    // folder this session owns (made, and emptied first); `exe` the pinbounce to play.
    CrashSession(std::string sessionDir, std::string workDir, std::string exe);

    // Plays the reference. False, with `error`, when it could not be played or a state it
    // wrote is not whole.
    bool prepare(std::string& error);

    // The table of named moments (moments.txt).
    static std::vector<Moment> table(const std::string& sessionDir);
    // `count` moments spread over the session: frame kills at even steps of game time over
    // every leg, and every other one a kill inside a flush at a statement that steps along.
    std::vector<Moment> spread(int count) const;

    // Plays one moment from the folder as the reference had it at the start of the moment's
    // leg: kill, checks, restart, checks, and the rest of the session.
    Outcome play(const Moment& moment) const;
    // Plays the moments one after another on one folder: each kill's restart goes on from
    // where the saved game stands, and the next moment kills that run (checked against the
    // same run played unkilled on a copy of the folder). Moments that the run does not have
    // are skipped. The last outcome, "TheEnd", is the rest of the session played out.
    std::vector<Outcome> chain(const std::vector<Moment>& moments) const;

    const std::vector<Leg>& legs() const { return legs_; }
    const std::vector<std::vector<Flush>>& reference() const { return reference_; }

    // The checks that a state is whole: the money, the counters and the ball counts of one
    // moment, the ropes counted as set, and a wipe applied in full or not at all. Empty when it
    // is; what `allowed` names may add to a state.
    static std::vector<std::string> wholeness(const json& values, const Allowance& allowed = {});

    static constexpr double kFrame = 1.0 / 60;
    static constexpr double kMostLost = 1.0;

private:
    struct Kill {
        std::string variable;  // PINBOUNCE_KILL_AT
        double frameTime = 0;  // the game time of the frame that dies (frame kills)
        std::optional<int> flush;
        bool landed = false;  // a flush kill after its commit
    };
    // One run that a moment kills: its script, its length, where its game time stands in the
    // leg's (leg time = run time + offset), its flushes played unkilled, and what the rewards
    // claimed before it allow.
    struct Stage {
        std::string script;
        double seconds = 0;
        double offset = 0;
        std::vector<Flush> flushes;
        Allowance allowed;
        bool chained = false;  // a moment this run does not have is skipped, not failed
    };
    std::optional<Kill> resolve(const Moment& moment, const Stage& stage, std::string& error) const;
    // The run of `leg` from `resume` (leg time of the saved state; -1: the leg's start).
    Stage stageOf(int leg, double resume, const std::filesystem::path& dir) const;
    // Kills the stage's run on `data`, checks the store and the restart's boot; returns the
    // state the store held (null: the one the run started from).
    const Flush* killAndRestart(const Moment& moment, const Stage& stage, const std::string& data,
                                const std::filesystem::path& dir, Outcome& outcome) const;
    // Plays the session on from `resume` of `fromLeg` to its end, checking every state, that
    // no level is lost and, with `reachLevels`, that each leg reaches its level.
    bool playOn(int fromLeg, double resume, const std::string& data,
                const std::filesystem::path& dir, int firstRun, bool reachLevels,
                Outcome& outcome) const;
    std::string legFolder(int leg) const;

    std::string sessionDir_, workDir_, exe_;
    std::vector<Leg> legs_;
    // The flush log of each leg of the reference.
    std::vector<std::vector<Flush>> reference_;
};

}  // namespace killtest
