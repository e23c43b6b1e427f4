// What turns a {"type": "Name", ...fields} entry of a resource file into a component.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

namespace pb {

class GameObject;
class RefResolver;

// Adds the component to `object` from `fields` (the entry without "type"). A field it cannot
// use may throw (nlohmann::json's at(), get<T>()): the loader logs one line and goes on.
using ComponentFactory =
    std::function<void(GameObject& object, const nlohmann::json& fields, const RefResolver&)>;

}  // namespace pb
