// Frame and game time.
#pragma once

#include <cstdint>

namespace pb {

class Time {
public:
    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    // Game time in seconds at the start of this frame. It stands still while the game is paused
    // (a full-screen advertisement, a minimised window).
    double time() const { return time_; }
    // Game seconds of this frame; inside FixedUpdate and physics callbacks, the fixed step.
    float deltaTime() const {
        return static_cast<float>(inFixedStep_ ? fixedDeltaTime_ : deltaTime_);
    }
    double deltaTimeExact() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float fixedDeltaTime() const { return static_cast<float>(fixedDeltaTime_); }
    double maximumDeltaTime() const { return maximumDeltaTime_; }
    // Real seconds since the engine started, paused or not.
    double realtimeSinceStartup() const { return realTime_; }
    uint64_t frameCount() const { return frameCount_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class Engine;
    double time_ = 0;
    double deltaTime_ = 0;
    double fixedDeltaTime_ = kFixedDeltaTime;
    double maximumDeltaTime_ = kMaximumDeltaTime;
    double realTime_ = 0;
    uint64_t frameCount_ = 0;
    int targetFrameRate_ = -1;
    bool inFixedStep_ = false;
};

}  // namespace pb
