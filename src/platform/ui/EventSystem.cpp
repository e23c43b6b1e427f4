#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"

namespace pb {

void EventSystem::process(const Input&) {}
bool EventSystem::isPointerOverGameObject(int) const { return false; }
GameObject* EventSystem::pick(Vec2) const { return nullptr; }

}  // namespace pb
