#include "platform/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace pb::log {
namespace {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}

Sink& sink() {
    static Sink s;
    return s;
}

Level levelFromEnvironment() {
    const char* v = std::getenv("PINBOUNCE_LOG");
    if (!v) return Level::Info;
    if (!std::strcmp(v, "debug")) return Level::Debug;
    if (!std::strcmp(v, "warn")) return Level::Warn;
    if (!std::strcmp(v, "error")) return Level::Error;
    if (!std::strcmp(v, "off")) return Level::Off;
    return Level::Info;
}

std::atomic<int>& currentLevel() {
    static std::atomic<int> l{static_cast<int>(levelFromEnvironment())};
    return l;
}

const char* tag(Level l) {
    switch (l) {
        case Level::Debug:
            return "debug";
        case Level::Info:
            return "info";
        case Level::Warn:
            return "warn";
        case Level::Error:
            return "error";
        default:
            return "";
    }
}

}  // namespace

void setLevel(Level l) {
    currentLevel().store(static_cast<int>(l));
}
Level level() {
    return static_cast<Level>(currentLevel().load());
}

void setSink(Sink s) {
    std::lock_guard lock(mutex());
    sink() = std::move(s);
}

void write(Level l, std::string_view line) {
    if (static_cast<int>(l) < currentLevel().load() || l == Level::Off) return;
    std::lock_guard lock(mutex());
    if (sink()) {
        sink()(l, line);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", tag(l), static_cast<int>(line.size()), line.data());
}

}  // namespace pb::log
