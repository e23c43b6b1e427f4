// The one log of the runtime and the game. Safe to call from any thread.
// Diagnostic lines only: nothing may depend on what is logged.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace pb::log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

// Lines below this level are dropped. Default Info; PINBOUNCE_LOG=debug|info|warn|error|off
// in the environment overrides it at first use.
void setLevel(Level level);
Level level();

// Replaces the output (default: standard error). An empty function restores the default.
// Tests install a sink to silence or capture lines.
using Sink = std::function<void(Level, std::string_view)>;
void setSink(Sink sink);

void write(Level level, std::string_view line);

inline void debug(std::string_view line) {
    write(Level::Debug, line);
}
inline void info(std::string_view line) {
    write(Level::Info, line);
}
inline void warn(std::string_view line) {
    write(Level::Warn, line);
}
inline void error(std::string_view line) {
    write(Level::Error, line);
}

// How much of an outside value (saved text, remote value, file content, script line, command
// line word) a log line quotes.
inline constexpr std::size_t kQuotedBytes = 64;

// `value` as a log line quotes it: in double quotes, with control characters, quotes and
// backslashes escaped so that the line stays one line; a longer value is cut after
// kQuotedBytes bytes (at a character boundary) and followed by "…(N bytes)", N its length.
std::string quote(std::string_view value);

}  // namespace pb::log
