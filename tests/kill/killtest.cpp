// killtest: the crash test's long form. Plays the session of tests/kill/session/ unkilled once,
// then kills the real pinbounce at each moment (the table of moments.txt, or N moments spread
// over the session), restarting it on the same folder after each kill, and checks every
// restart. Prints one line a moment and the figures; exits 1 when a moment failed.
//
//   killtest [--moments N] [--chain] [--work DIR] [--session DIR] [--pinbounce EXE]
//
// With --chain the moments are played one after another on one folder: each restart goes on
// from where the saved game stands and the next moment kills it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include <unistd.h>

#include "CrashSession.h"

int main(int argc, char** argv) {
    int count = 0;
    std::string session = KILL_SESSION_DIR;
    std::string exe = PINBOUNCE_EXE;
    std::string work = (std::filesystem::temp_directory_path() /
                        ("pinbounce-killtest-" + std::to_string(::getpid())))
                           .string();
    bool keep = false;
    bool chained = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--moments" && hasValue) {
            count = std::atoi(argv[++i]);
        } else if (arg == "--chain") {
            chained = true;
        } else if (arg == "--work" && hasValue) {
            work = argv[++i];
            keep = true;
        } else if (arg == "--session" && hasValue) {
            session = argv[++i];
        } else if (arg == "--pinbounce" && hasValue) {
            exe = argv[++i];
        } else {
            std::cerr << "usage: killtest [--moments N] [--chain] [--work DIR] [--session DIR] "
                         "[--pinbounce EXE]\n";
            return 2;
        }
    }
    killtest::CrashSession crash(session, work, exe);
    std::string error;
    if (!crash.prepare(error)) {
        std::cerr << "killtest: " << error << std::endl;
        return 1;
    }
    const auto moments = count > 0 ? crash.spread(count) : killtest::CrashSession::table(session);
    int survived = 0;
    int skipped = 0;
    double mostLost = 0;
    std::string worst;
    std::vector<killtest::Outcome> outcomes;
    if (chained) outcomes = crash.chain(moments);
    for (size_t i = 0; i < (chained ? outcomes.size() : moments.size()); ++i) {
        if (!chained) outcomes.push_back(crash.play(moments[i]));
        const killtest::Outcome& o = outcomes[i];
        killtest::Moment m{o.moment, 0, "-"};
        for (const killtest::Moment& candidate : moments)
            if (candidate.name == o.moment) m = candidate;
        if (!o.skipped.empty()) {
            ++skipped;
            std::printf("skip %-48s leg %d %-22s %s\n", m.name.c_str(), m.leg, m.when.c_str(),
                        o.skipped.c_str());
            continue;
        }
        if (o.passed) ++survived;
        if (o.lostSeconds > mostLost) {
            mostLost = o.lostSeconds;
            worst = m.name;
        }
        std::printf("%-4s %-48s leg %d %-22s restored flush %3d, lost %.3f s\n",
                    o.passed ? "ok" : "FAIL", m.name.c_str(), m.leg, m.when.c_str(),
                    o.restoredFlush, o.lostSeconds);
        for (const std::string& f : o.failures) std::printf("       %s\n", f.c_str());
    }
    const int played = static_cast<int>(outcomes.size()) - skipped;
    std::printf("killtest: %d of %d %s%s; the most progress lost %.3f s of game time%s\n", survived,
                played,
                chained ? "steps passed on one folder (each kill, then the end)" : "kills survived",
                skipped > 0 ? (", " + std::to_string(skipped) + " moments skipped").c_str() : "",
                mostLost, worst.empty() ? "" : (" (" + worst + ")").c_str());
    if (!keep) {
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
    return survived == played ? 0 : 1;
}
