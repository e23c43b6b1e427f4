/*
 * Sends the haptic pulse, asking the stored setting at each call.
 */
#include "flow/Vibration.h"

#include "flow/Settings.h"
#include "pb/services/Services.h"

void Vibration::LightPulse() {
    if (Settings::vibrationOn()) pb::haptics().lightImpact();
}
