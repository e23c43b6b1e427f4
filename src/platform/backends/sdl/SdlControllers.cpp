/*
 * Keeps a list of open SDL controllers in step with the attach and remove events passed to
 * `handle`, so that `pulse` can rumble what is attached at that moment. Nothing is scanned at the
 * start: the list fills only through events, so `handle` must see them before a pulse can be felt.
 * The constructor's success flag decides whether attach events open anything and whether the
 * destructor gives the subsystem back.
 */
#include "platform/backends/sdl/SdlControllers.h"

#include <algorithm>
#include <string>

#include "pb/core/Log.h"

namespace pb {

SdlControllers::SdlControllers(std::function<int(Uint32)> startSubsystem) {
    // Calling an empty std::function throws, so the default has to be in place before the call
    // below.
    if (!startSubsystem) startSubsystem = [](Uint32 flags) { return SDL_InitSubSystem(flags); };
    if (startSubsystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log::warn(std::string("controllers: no game controller support (") + SDL_GetError() +
                  "); the haptic pulses rumble nothing");
        return;
    }
    // Set only on success: SDL counts subsystem starts, and the destructor must give back just the
    // one taken here.
    started_ = true;
}

SdlControllers::~SdlControllers() {
    // The handles are closed while the subsystem that owns them still runs.
    for (const Open& o : open_) SDL_GameControllerClose(o.controller);
    open_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlControllers::handle(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        if (!started_) return true;
        // `which` is the device index here.
        SDL_GameController* controller = SDL_GameControllerOpen(e.cdevice.which);
        if (!controller) {
            log::warn(std::string("controllers: an attached controller does not open (") +
                      SDL_GetError() + ")");
            return true;
        }
        // A device index shifts as devices come and go, while the instance id stays with the
        // attachment and is what the remove event carries.
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        const bool known =
            std::any_of(open_.begin(), open_.end(), [id](const Open& o) { return o.id == id; });
        if (known) {
            SDL_GameControllerClose(controller);  // opening again only counted it up
        } else {
            open_.push_back({id, controller});
            log::info(std::string("controllers: ") +
                      (SDL_GameControllerName(controller) ? SDL_GameControllerName(controller)
                                                          : "a controller") +
                      " attached");
        }
        return true;
    }
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        // `which` is the instance id here.
        const SDL_JoystickID id = e.cdevice.which;
        auto gone =
            std::find_if(open_.begin(), open_.end(), [id](const Open& o) { return o.id == id; });
        // A controller that failed to open was not listed; its removal changes nothing and still
        // counts as handled.
        if (gone != open_.end()) {
            SDL_GameControllerClose(gone->controller);
            open_.erase(gone);
        }
        return true;
    }
    return false;
}

void SdlControllers::pulse() {
    // A controller without motors says so through the result; that is no fault of anyone's.
    for (const Open& o : open_)
        SDL_GameControllerRumble(o.controller, kLowFrequency, kHighFrequency, kPulseMilliseconds);
}

}  // namespace pb
