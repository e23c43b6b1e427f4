/*
 * Turns an environment variable into one chosen moment when the instance is first used, then
 * compares the engine's and the store's progress with it. The flush form relies on writeBegins
 * being called before the atStatement calls of that write.
 */
#include "platform/core/KillSwitch.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "pb/core/Log.h"

namespace pb {

namespace {

constexpr const char* kVariable = "PINBOUNCE_KILL_AT";
constexpr double kStepEpsilon = 1e-9;

bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const std::string copy(text);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    // The whole text must be consumed, so "3s" is refused.
    return end == copy.c_str() + copy.size();
}

bool parseWhole(std::string_view text, int64_t& out) {
    double value = 0;
    if (!parseNumber(text, value) || value < 0 || value > 1e15) return false;
    out = static_cast<int64_t>(value);
    // Converting back refuses fractions: 2.5 becomes 2, which no longer equals the value.
    return static_cast<double>(out) == value;
}

}  // namespace

KillSwitch& KillSwitch::instance() {
    static KillSwitch instance;
    return instance;
}

KillSwitch::KillSwitch() {
    const char* value = std::getenv(kVariable);
    if (!value || !*value) return;
    const std::string_view text(value);
    if (text.starts_with("time:")) {
        if (parseNumber(text.substr(5), time_) && time_ >= 0) {
            kind_ = Kind::Time;
            return;
        }
    } else if (text.starts_with("flush:")) {
        const std::string_view rest = text.substr(6);
        const size_t colon = rest.find(':');
        int64_t statements = 0;
        // "flush:2:0" gives flush_ = 2 and statements = 0. kind_ is set only after every part has
        // passed, so a half-read value kills nothing.
        if (colon != std::string_view::npos && parseWhole(rest.substr(0, colon), flush_) &&
            flush_ >= 1 && parseWhole(rest.substr(colon + 1), statements) &&
            statements < 1'000'000) {
            statements_ = static_cast<int>(statements);
            kind_ = Kind::Flush;
            return;
        }
    }
    log::warn(std::string(kVariable) + " is " + log::quote(text) +
              ", neither time:T nor flush:K:S; nothing is killed");
}

void KillSwitch::die() {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught; should it somehow not land, the process still ends here.
    std::_Exit(137);
}

void KillSwitch::atFrameEnd(double gameTime) const {
    // The tolerance lets a sum of frame steps that lands a rounding error short of T still count
    // as reaching it.
    if (kind_ == Kind::Time && gameTime + kStepEpsilon >= time_) die();
}

void KillSwitch::writeBegins() {
    // Counted before any statement is compared, so the first write is number 1.
    ++writes_;
}

void KillSwitch::atStatement(int statementsRun) const {
    if (kind_ == Kind::Flush && writes_ == flush_ && statementsRun == statements_) die();
}

}  // namespace pb
