// The game's haptic pulses: a light impact where the game gives one (a handle grabbed, a pin
// reached, a handle dropped, a purchase), sent only while the player's vibration setting is on.
// With it off the pulse is neither sent nor counted.
#pragma once

class Vibration {
public:
    static void LightPulse();
};
