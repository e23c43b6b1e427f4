// Small helpers shared by the runtime's tests.
#pragma once

#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"

namespace pbtest {

// Collects log lines instead of printing them, for the life of the object.
class CaptureLog {
public:
    CaptureLog() {
        pb::log::setSink(
            [this](pb::log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    ~CaptureLog() { pb::log::setSink({}); }
    std::vector<std::string> lines;
};

inline constexpr double kFrame = 1.0 / 60.0;

}  // namespace pbtest
