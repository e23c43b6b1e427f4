#include "offers/AdManager.h"

#include "economy/ScreenTextManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"

void AdManager::Awake() {
    if (!instance.get()) {
        instance = this;
        pb::engine().dontDestroyOnLoad(gameObject());
    }
}

void AdManager::RequestRewardedVideo() {
    if (!pb::ads().isRewardedVideoAvailable()) {
        if (ScreenTextManager* notice = ScreenTextManager::instance.get())
            notice->CreateText("Ad not ready!", false);
        return;
    }
    pb::log::debug("ads: rewarded video of type " +
                   std::to_string(static_cast<int32_t>(currentRewardType)) + " asked for");
}
