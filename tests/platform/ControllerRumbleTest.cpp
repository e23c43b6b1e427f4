// The haptic pulse on the desktop: a game controller attached (one of SDL's virtual
// controllers, whose motors report to the test) is opened and rumbles briefly per pulse, a
// removed one no longer does, no controller means no rumble, and SDL failing to start its game
// controller support leaves one log line. Through the window, the engine's haptic pulse reaches
// the controller.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"
#include "pb/window/Window.h"
#include "platform/backends/sdl/SdlControllers.h"

namespace pb {
namespace {

using Clock = std::chrono::steady_clock;

struct Rumble {
    Uint16 low, high;
};

// A virtual game controller whose motors write what they are told into `rumbles`.
class VirtualPad {
public:
    VirtualPad() {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
            why_ = SDL_GetError();
            return;
        }
        joysticks_ = true;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test pad";
        desc.userdata = this;
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->rumbles.push_back({low, high});
            return 0;
        };
        if (SDL_JoystickAttachVirtualEx(&desc) < 0) why_ = SDL_GetError();
        attached_ = why_.empty();
    }
    ~VirtualPad() {
        detach();
        if (joysticks_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool attached() const { return attached_; }
    const std::string& why() const { return why_; }
    void detach() {
        if (!attached_) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickIsVirtual(i)) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        attached_ = false;
    }
    // The rumbles that started a pulse (the motors' stop when a pulse runs out is zero).
    int pulses() const {
        int n = 0;
        for (const Rumble& r : rumbles) n += r.low != 0 || r.high != 0 ? 1 : 0;
        return n;
    }
    bool stopped() const {
        return !rumbles.empty() && rumbles.back().low == 0 && rumbles.back().high == 0;
    }

    std::vector<Rumble> rumbles;

private:
    bool joysticks_ = false, attached_ = false;
    std::string why_;
};

// Hands SDL's events to the controllers until `done` holds or a few seconds have passed.
bool pumpUntil(SdlControllers& controllers, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 10)) controllers.handle(e);
    }
    return true;
}

class ControllerRumble : public ::testing::Test {
protected:
    void SetUp() override {
        log::setSink([this](log::Level level, std::string_view line) {
            if (level >= log::Level::Warn) warnings.emplace_back(line);
        });
    }
    void TearDown() override { log::setSink({}); }
    std::vector<std::string> warnings;
};

TEST_F(ControllerRumble, AnAttachedControllerRumblesBrieflyPerPulseUntilItIsRemoved) {
    VirtualPad pad;
    if (!pad.attached()) GTEST_SKIP() << "no virtual controller: " << pad.why();
    SdlControllers controllers;
    ASSERT_TRUE(controllers.started());
    ASSERT_TRUE(pumpUntil(controllers, [&] { return controllers.openCount() == 1; }))
        << "the attached controller is opened";

    controllers.pulse();
    ASSERT_EQ(pad.pulses(), 1);
    EXPECT_EQ(pad.rumbles.back().low, SdlControllers::kLowFrequency);
    EXPECT_EQ(pad.rumbles.back().high, SdlControllers::kHighFrequency);
    EXPECT_TRUE(pumpUntil(controllers, [&] { return pad.stopped(); }))
        << "the pulse runs out by itself";
    controllers.pulse();
    EXPECT_EQ(pad.pulses(), 2) << "every pulse rumbles";

    pad.detach();
    ASSERT_TRUE(pumpUntil(controllers, [&] { return controllers.openCount() == 0; }))
        << "the removed controller is closed";
    const size_t told = pad.rumbles.size();
    controllers.pulse();
    EXPECT_EQ(pad.rumbles.size(), told);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ControllerRumble, WithoutAControllerAPulseDoesNothing) {
    SdlControllers controllers;
    ASSERT_TRUE(controllers.started());
    SDL_Event e;
    while (SDL_PollEvent(&e)) controllers.handle(e);
    controllers.pulse();
    EXPECT_EQ(controllers.openCount(), 0);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(ControllerRumble, SdlFailingToStartTheControllersLeavesOneLogLine) {
    SdlControllers controllers([](Uint32) { return SDL_SetError("no joysticks here"); });
    EXPECT_FALSE(controllers.started());
    SDL_Event added{};
    added.type = SDL_CONTROLLERDEVICEADDED;
    EXPECT_TRUE(controllers.handle(added));
    controllers.pulse();
    EXPECT_EQ(controllers.openCount(), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no joysticks here"), std::string::npos) << warnings[0];
}

// The window on SDL's offscreen video driver: no display needed.
class OffscreenVideo {
public:
    OffscreenVideo() {
        if (const char* old = std::getenv("SDL_VIDEODRIVER")) old_ = old;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    ~OffscreenVideo() {
        if (old_) {
            setenv("SDL_VIDEODRIVER", old_->c_str(), 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
    }

private:
    std::optional<std::string> old_;
};

TEST_F(ControllerRumble, TheWindowRumblesTheControllerForTheEnginesHapticPulse) {
    VirtualPad pad;
    if (!pad.attached()) GTEST_SKIP() << "no virtual controller: " << pad.why();
    OffscreenVideo video;
    Engine engine;
    WindowOptions options;
    options.gl = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    options.beforeFrame = [&](double) {
        // A pulse every frame until the controller, opened by the window, reports one.
        haptics().lightImpact();
        return pad.pulses() == 0 && Clock::now() < deadline;
    };
    std::unique_ptr<Window> window = openWindow(engine, options);
    if (!window->isOpen()) GTEST_SKIP() << "no offscreen window";
    window->run();
    EXPECT_GE(pad.pulses(), 1);
    window.reset();
    const int counted = haptics().lightImpactCount();
    haptics().lightImpact();
    EXPECT_EQ(haptics().lightImpactCount(), counted + 1);
    EXPECT_EQ(pad.pulses(), 1) << "the closed window rumbles nothing";
}

}  // namespace
}  // namespace pb
