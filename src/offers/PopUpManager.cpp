#include "offers/PopUpManager.h"

#include "economy/FormatCash.h"
#include "platform/core/Log.h"

void PopUpManager::Awake() {
    if (!instance.get()) instance = this;
}

void PopUpManager::Start() {
    canCount = true;
}

std::string PopUpManager::FormatCash(double Value) {
    return FormatCashText(Value);
}

void PopUpManager::ShowPopUp(AdManager::RewardType type) {
    pb::log::debug("pop-up: offer " + std::to_string(static_cast<int>(type)) + " asked for");
}

void PopUpManager::GiftBoxPopUp() {
    pb::log::debug("pop-up: gift box offers asked for");
}
