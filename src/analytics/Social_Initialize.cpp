/*
 * Activates the application at once when the SDK is already initialised; otherwise the callback
 * does it, checking again because the initialisation may have failed.
 */
#include "analytics/Social_Initialize.h"

#include "pb/core/Log.h"
#include "pb/services/Services.h"

void Social_Initialize::Awake() {
    pb::Social& social = pb::social();
    if (social.isInitialized())
        social.activateApp();
    else
        social.init(&Social_Initialize::InitCallback);
}

void Social_Initialize::InitCallback() {
    pb::Social& social = pb::social();
    if (social.isInitialized())
        social.activateApp();
    else
        pb::log::warn("social: the social SDK failed to initialise");
}
