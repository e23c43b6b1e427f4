/*
 * Sets the text language from the stored setting, then creates one object for each boot component,
 * named after the component it carries.
 */
#include "content/BootScene.h"

#include "analytics/ControllerAnalytics.h"
#include "analytics/Social_Initialize.h"
#include "flow/FirstSceneLoad.h"
#include "flow/RemoteManager.h"
#include "flow/Settings.h"
#include "offers/AdManager.h"
#include "pb/core/Engine.h"
#include "pb/ui/TextTable.h"

namespace content {

void buildBootScene() {
    // The texts in the player's language, as last chosen.
    pb::engine().texts().setLanguage(Settings::language());
    pb::Engine& e = pb::engine();
    // This manager and AdManager have early places in the execution order table (-1000 and -950);
    // the other three are unlisted and run at 0.
    e.createObject("RemoteManager")->addComponent<RemoteManager>();
    e.createObject("AdManager")->addComponent<AdManager>();
    e.createObject("ControllerAnalytics")->addComponent<ControllerAnalytics>();
    e.createObject("Social_Initialize")->addComponent<Social_Initialize>();
    e.createObject("FirstSceneLoad")->addComponent<FirstSceneLoad>();
}

}  // namespace content
