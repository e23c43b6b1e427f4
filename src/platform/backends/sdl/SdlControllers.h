// The desktop's game controllers, on SDL's game controller support: each is opened as it is
// attached (SDL_CONTROLLERDEVICEADDED, also sent for those attached before the start) and
// closed as it goes (SDL_CONTROLLERDEVICEREMOVED). A haptic pulse rumbles every open controller
// briefly and lightly; without a controller it does nothing. Where SDL cannot start its game
// controller support there is one log line and the pulses rumble nothing.
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>

namespace pb {

class SdlControllers {
public:
    // A tap's tick, not a buzz: both motors low, for a few hundredths of a second.
    static constexpr Uint16 kLowFrequency = 0x2000;
    static constexpr Uint16 kHighFrequency = 0x4000;
    static constexpr Uint32 kPulseMilliseconds = 40;

    // Starts SDL's game controller support through `startSubsystem` (SDL_InitSubSystem by
    // default), which returns 0 on success as SDL does.
    explicit SdlControllers(std::function<int(Uint32 flags)> startSubsystem = {});
    ~SdlControllers();
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;

    bool started() const { return started_; }
    // Opens or closes a controller for the attach and remove events; false for any other event.
    bool handle(const SDL_Event& e);
    int openCount() const { return static_cast<int>(open_.size()); }
    // One light pulse on every open controller.
    void pulse();

private:
    struct Open {
        SDL_JoystickID id;
        SDL_GameController* controller;
    };
    bool started_ = false;
    std::vector<Open> open_;
};

}  // namespace pb
