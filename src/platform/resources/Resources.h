// Templates built from data files under resources/ ("LevelData/Level1" is
// resources/LevelData/Level1.json), cached after the first load.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Object.h"

namespace pb {

class GameObject;

class Resources {
public:
    explicit Resources(std::string rootDir);
    // The template for `path`, or null (with one log line) when the file is missing or cannot
    // be read. Instantiate it; never change it.
    GameObject* load(std::string_view path);
    const std::string& rootDir() const { return root_; }

private:
    std::string root_;
    std::map<std::string, Ref<GameObject>, std::less<>> cache_;
};

}  // namespace pb
