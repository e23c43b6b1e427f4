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

void PopUpManager::ShowPopUp(int type) {
    pb::log::debug("pop-up: offer " + std::to_string(type) + " asked for");
}
