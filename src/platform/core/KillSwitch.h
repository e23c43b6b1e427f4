// A testing aid for the crash tests: with PINBOUNCE_KILL_AT set, the process kills itself with
// SIGKILL at one chosen moment, so that a test sees what a sudden death at exactly that moment
// leaves in the data folder. Without the variable (every ordinary run) it does nothing. Forms:
//   time:T      at the end of the first frame whose game time reaches T, after the
//               preference store's flush check and before drawing
//   flush:K:S   inside the K-th write of the preference store file in this process (from 1),
//               once S of the statements of its transaction have run (0: before the first;
//               the last statement is the commit)
// A value of another form logs one line and kills nothing.
#pragma once

#include <cstdint>

namespace pb {

class KillSwitch {
public:
    // The one switch of the process, read from the environment at its first use.
    static KillSwitch& instance();

    // The engine, at the end of every frame.
    void atFrameEnd(double gameTime) const;
    // The store file, when a write begins, and before each statement of it with the number
    // of statements run so far (after the commit with the total).
    void writeBegins();
    void atStatement(int statementsRun) const;

private:
    KillSwitch();
    [[noreturn]] static void die();

    enum class Kind { None, Time, Flush };
    Kind kind_ = Kind::None;
    double time_ = 0;
    int64_t flush_ = 0;
    int statements_ = 0;
    int64_t writes_ = 0;
};

}  // namespace pb
