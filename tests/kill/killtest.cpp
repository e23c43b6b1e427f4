// killtest: the crash test's long form. Plays the session of tests/kill/session/ unkilled once,
// then kills the real pinbounce at each moment (the table of moments.txt, or N moments spread
// over the session), restarting it on the same folder after each kill, and checks every
// restart. Prints one line a moment and the figures; exits 1 when a moment failed.
//
//   killtest [--moments N] [--work DIR] [--session DIR] [--pinbounce EXE]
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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--moments" && hasValue) {
            count = std::atoi(argv[++i]);
        } else if (arg == "--work" && hasValue) {
            work = argv[++i];
            keep = true;
        } else if (arg == "--session" && hasValue) {
            session = argv[++i];
        } else if (arg == "--pinbounce" && hasValue) {
            exe = argv[++i];
        } else {
            std::cerr << "usage: killtest [--moments N] [--work DIR] [--session DIR] "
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
    double mostLost = 0;
    std::string worst;
    for (const killtest::Moment& m : moments) {
        const killtest::Outcome o = crash.play(m);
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
    std::printf(
        "killtest: %d of %zu kills survived; the most progress lost %.3f s of game time%s\n",
        survived, moments.size(), mostLost, worst.empty() ? "" : (" (" + worst + ")").c_str());
    if (!keep) {
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
    return survived == static_cast<int>(moments.size()) ? 0 : 1;
}
