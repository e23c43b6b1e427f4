#include "offers/GiftManager.h"

#include "flow/ReferansHolder.h"

void GiftManager::Awake() {
    if (ReferansHolder* registry = ReferansHolder::instance.get()) registry->giftManager = this;
}
