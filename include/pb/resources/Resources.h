// Templates built from data files under resources/ ("LevelData/Level1" is
// resources/LevelData/Level1.json), cached after the first load. The file format is in
// docs/resources.md.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pb/core/Object.h"
#include "pb/resources/ComponentFactory.h"
#include "pb/resources/RefResolver.h"

namespace pb {

class GameObject;

class Resources {
public:
    explicit Resources(std::string rootDir);
    // The template for `path` (a trailing ".json" may be given or left out), or null (with one
    // log line) when the file is missing, cannot be read or is malformed; a failed load caches
    // nothing. Instantiate it; never change it.
    GameObject* load(std::string_view path);
    // Whether `path` has a file (or a cached template), without loading it or logging: a caller
    // that can do without a file asks first and says itself what it does instead.
    bool exists(std::string_view path) const;
    const std::string& rootDir() const { return root_; }

    // Makes the component type `typeName` of the files' "components" lists. A second
    // registration of a name replaces the first. Entries of unregistered types are logged and
    // skipped.
    void registerComponent(std::string typeName, ComponentFactory factory);
    bool hasComponentType(std::string_view typeName) const;

private:
    GameObject* build(const std::string& key);

    std::string root_;
    std::map<std::string, Ref<GameObject>, std::less<>> cache_;
    std::map<std::string, ComponentFactory, std::less<>> factories_;
    std::set<std::string, std::less<>> loading_;  // files being built (a factory may load others)
};

}  // namespace pb
