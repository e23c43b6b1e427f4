// Builds one template from the parsed JSON of a resource file (docs/resources.md): checks the
// whole tree first, so a malformed file creates nothing, then creates every object, then the
// components.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pb/resources/ComponentFactory.h"

namespace pb {

class GameObject;
class RefResolver;
class Transform;

class TemplateBuilder {
public:
    // `file` names the resource in log lines; `defaultName` names a root without "name".
    TemplateBuilder(std::string file, std::string defaultName,
                    const std::map<std::string, ComponentFactory, std::less<>>& factories);

    // The reason `root` is not a valid resource tree, or empty when it is.
    std::string check(const nlohmann::json& root);
    // The template; call only after check() returned empty.
    GameObject* build(const nlohmann::json& root);

private:
    struct Made {
        GameObject* object;
        const nlohmann::json* node;
        std::string path;
    };

    std::string checkNode(const nlohmann::json& node, const std::string& where);
    GameObject* createNode(const nlohmann::json& node, Transform* parent, const std::string& path);
    void applyPlacement(GameObject& go, const nlohmann::json& node);
    void makeComponents(const Made& made, const RefResolver& resolver);

    std::string file_;
    std::string defaultName_;
    const std::map<std::string, ComponentFactory, std::less<>>& factories_;
    std::set<std::string> unknownFields_;
    std::map<std::string, int> unknownTypes_;
    std::vector<Made> made_;
};

}  // namespace pb
