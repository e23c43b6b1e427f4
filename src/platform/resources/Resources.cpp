#include "platform/resources/Resources.h"

namespace pb {

Resources::Resources(std::string rootDir) : root_(std::move(rootDir)) {}

GameObject* Resources::load(std::string_view) { return nullptr; }

}  // namespace pb
