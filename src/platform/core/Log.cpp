/*
 * Filters log lines by level and hands them to a replaceable sink, or to stderr when none is set.
 * The level is atomic, so write can drop a line without locking, while the mutex guards the sink
 * and keeps lines whole. This state sits in function-local statics, built at first use, so logging
 * also works during static initialisation.
 */
#include "pb/core/Log.h"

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
    // Unknown values fall back to Info; the match is case-sensitive.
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

std::string quote(std::string_view value) {
    std::size_t shown = value.size();
    if (shown > kQuotedBytes) {
        // value[shown] is the first byte left out, and exists because value is longer than the
        // limit. Three steps back suffice, as a UTF-8 sequence has at most three continuation
        // bytes.
        shown = kQuotedBytes;
        // Never split a UTF-8 sequence: back up over continuation bytes.
        for (int i = 0;
             i < 3 && shown > 0 && (static_cast<unsigned char>(value[shown]) & 0xC0) == 0x80; ++i)
            --shown;
    }
    std::string out = "\"";
    for (const char c : value.substr(0, shown)) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Testing the unsigned byte lets UTF-8 bytes from 0x80 up pass unchanged, while
                // 0x1B is written as \x1B.
                if (u < 0x20 || u == 0x7F) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", u);
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    // The note stands outside the closing quote, so it cannot be mistaken for part of the value.
    if (shown < value.size()) out += "…(" + std::to_string(value.size()) + " bytes)";
    return out;
}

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
    // Off is tested separately because a line of level Off would otherwise pass when the current
    // level is Off too.
    if (static_cast<int>(l) < currentLevel().load() || l == Level::Off) return;
    std::lock_guard lock(mutex());
    if (sink()) {
        // The sink runs with the lock held and the mutex is not recursive, so a sink must not call
        // write or setSink itself.
        sink()(l, line);
        return;
    }
    // The length is passed explicitly because a string_view need not end in a null byte.
    std::fprintf(stderr, "[%s] %.*s\n", tag(l), static_cast<int>(line.size()), line.data());
}

}  // namespace pb::log
