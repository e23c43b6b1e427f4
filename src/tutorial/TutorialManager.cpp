#include "tutorial/TutorialManager.h"

#include "flow/ReferansHolder.h"

void TutorialManager::Awake() {
    if (ReferansHolder* registry = ReferansHolder::instance.get()) registry->tutorialManager = this;
}
