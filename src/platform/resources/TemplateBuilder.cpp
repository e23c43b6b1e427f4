/*
 * Checks a parsed data file and builds a tree of objects with components from it. check must pass
 * first: it returns the first problem as text and collects the unknown field names that build
 * reports later. build then works in three passes, first the objects with their placement, then
 * their components, then the deferred references, so that a reference may point anywhere in the
 * tree. made_ carries each object with its JSON node and path from the first pass to the second.
 */
#include "pb/resources/TemplateBuilder.h"

#include <cmath>
#include <exception>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Physics.h"
#include "pb/resources/RefResolver.h"

namespace pb {

namespace {

using nlohmann::json;

constexpr const char* kNodeFields[] = {"name",     "tag",   "layer",    "active",    "position",
                                       "rotation", "scale", "children", "components"};

bool isKnownField(const std::string& key) {
    for (const char* f : kNodeFields)
        if (key == f) return true;
    return false;
}

// Placement numbers stay within this of zero, far beyond any board: a larger one (or one
// beyond a float) would overflow what the physics and the drawing work out from it.
constexpr double kMaxPlacement = 1e6;

bool isPlacementNumber(const json& v) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The limit itself passes: 1e6 and -1e6 are accepted, 1000001 is not.
    return std::isfinite(d) && std::fabs(d) <= kMaxPlacement;
}

bool isVec3(const json& v) {
    if (!v.is_array() || v.size() != 3) return false;
    for (const auto& e : v)
        if (!isPlacementNumber(e)) return false;
    return true;
}

// Needs a value that isVec3 has accepted, as it tests neither size nor types itself.
Vec3 toVec3(const json& v) {
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Gives "Arm" for a child of the root, whose path is empty, and "Arm/Hand" one level down, the
// form RefResolver::object reads.
std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

}  // namespace

TemplateBuilder::TemplateBuilder(
    std::string file, std::string defaultName,
    const std::map<std::string, ComponentFactory, std::less<>>& factories)
    : file_(std::move(file)), defaultName_(std::move(defaultName)), factories_(factories) {}

std::string TemplateBuilder::check(const json& root) {
    return checkNode(root, "the root");
}

// Returns an empty string when the node and everything below it are valid, else the first problem
// found. where grows with the depth, as in "child 2 of child 1 of the root".
std::string TemplateBuilder::checkNode(const json& node, const std::string& where) {
    if (!node.is_object()) return where + " is not an object";
    for (auto& [key, value] : node.items()) {
        if (!isKnownField(key)) unknownFields_.insert(key);
    }
    auto bad = [&](const char* field, const char* expected) {
        return where + ": \"" + field + "\" must be " + expected;
    };
    if (node.contains("name") && !node["name"].is_string()) return bad("name", "a string");
    if (node.contains("tag") && !node["tag"].is_string()) return bad("tag", "a string");
    if (node.contains("active") && !node["active"].is_boolean())
        return bad("active", "true or false");
    if (node.contains("layer")) {
        const json& l = node["layer"];
        // A number written as 3.0 is not an integer here and is refused. An unsigned value too
        // large for int64_t turns negative and fails the lower bound.
        const bool okInt = l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32;
        const bool okName = l.is_string() && !l.get<std::string>().empty();
        if (!okInt && !okName) return bad("layer", "a number from 0 to 31 or a layer name");
    }
    if (node.contains("position") && !isVec3(node["position"]))
        return bad("position", "[x, y, z], each from -1e6 to 1e6");
    if (node.contains("rotation") && !isVec3(node["rotation"]))
        return bad("rotation", "[x, y, z] in degrees, each from -1e6 to 1e6");
    if (node.contains("scale") && !isVec3(node["scale"]) && !isPlacementNumber(node["scale"]))
        return bad("scale", "[x, y, z] or a number, each from -1e6 to 1e6");
    if (node.contains("components")) {
        const json& list = node["components"];
        if (!list.is_array()) return bad("components", "an array");
        for (size_t i = 0; i < list.size(); ++i) {
            const json& c = list[i];
            // Only the type is checked here; the other fields are left to the component's factory,
            // and a type without a factory is skipped later, not refused.
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return where + ": component " + std::to_string(i + 1) +
                       " must be an object with a \"type\" string";
        }
    }
    if (node.contains("children")) {
        const json& list = node["children"];
        if (!list.is_array()) return bad("children", "an array");
        for (size_t i = 0; i < list.size(); ++i) {
            const json& child = list[i];
            // The child has not been checked yet; without a usable name it is called by its
            // position, counted from 1.
            std::string name =
                child.is_object() && child.contains("name") && child["name"].is_string()
                    ? log::quote(child["name"].get<std::string>())
                    : std::to_string(i + 1);
            std::string problem = checkNode(child, "child " + name + " of " + where);
            if (!problem.empty()) return problem;
        }
    }
    return {};
}

GameObject* TemplateBuilder::build(const json& root) {
    // unknownFields_ is left alone, since check has already filled it for the warning below.
    made_.clear();
    unknownTypes_.clear();
    GameObject* top = createNode(root, nullptr, "");
    RefResolver resolver(file_, top);
    // All objects exist by now, but the components of later objects do not, so a factory that
    // needs one of those has to defer the lookup.
    for (const Made& m : made_) makeComponents(m, resolver);
    resolver.runDeferred();

    if (!unknownFields_.empty()) {
        std::string list;
        for (const auto& f : unknownFields_) list += (list.empty() ? "" : ", ") + f;
        log::warn("resources: " + file_ + ": ignored unknown fields: " + log::quote(list));
    }
    for (const auto& [type, count] : unknownTypes_)
        log::warn("resources: " + file_ + ": unknown component type " + log::quote(type) +
                  " skipped (" + std::to_string(count) + (count == 1 ? " entry)" : " entries)"));
    made_.clear();
    return top;
}

GameObject* TemplateBuilder::createNode(const json& node, Transform* parent,
                                        const std::string& path) {
    // Only a missing name falls back: a child becomes "GameObject", the root takes the default
    // name given to the constructor.
    std::string name = node.value("name", parent ? std::string("GameObject") : defaultName_);
    GameObject* go = parent ? engine().createObject(name, parent) : engine().createTemplate(name);
    applyPlacement(*go, node);
    const std::string here = parent ? childPath(path, name) : std::string();
    // The node is kept by address, so the JSON must stay unchanged until build ends. Parents come
    // before their children, and components are made in that order.
    made_.push_back({go, &node, here});
    if (auto it = node.find("children"); it != node.end())
        for (const json& child : *it) createNode(child, go->transform(), here);
    return go;
}

void TemplateBuilder::applyPlacement(GameObject& go, const json& node) {
    if (auto it = node.find("tag"); it != node.end()) go.setTag(it->get<std::string>());
    if (auto it = node.find("layer"); it != node.end())
        go.setLayer(it->is_string() ? engine().physics().layer(it->get<std::string>())
                                    : it->get<int>());
    Transform* t = go.transform();
    if (auto it = node.find("position"); it != node.end()) t->setLocalPosition(toVec3(*it));
    if (auto it = node.find("rotation"); it != node.end()) t->setLocalEulerAngles(toVec3(*it));
    if (auto it = node.find("scale"); it != node.end()) {
        if (it->is_number()) {
            float s = it->get<float>();
            t->setLocalScale({s, s, s});
        } else {
            t->setLocalScale(toVec3(*it));
        }
    }
    if (auto it = node.find("active"); it != node.end()) go.setActive(it->get<bool>());
}

void TemplateBuilder::makeComponents(const Made& made, const RefResolver& resolver) {
    auto list = made.node->find("components");
    if (list == made.node->end()) return;
    for (const json& entry : *list) {
        const std::string type = entry["type"].get<std::string>();
        auto factory = factories_.find(type);
        if (factory == factories_.end()) {
            // Counted rather than logged, so that a type used fifty times gives one line with its
            // count.
            ++unknownTypes_[type];
            continue;
        }
        // A copy without "type" goes to the factory, which then sees only the component's own
        // fields; the parsed node stays as it is.
        json fields = entry;
        fields.erase("type");
        try {
            factory->second(*made.object, fields, resolver);
        } catch (const std::exception& e) {
            // One failed component costs only itself: the object stays and the loop goes on. The
            // root's path is empty, so its name is logged instead.
            log::warn("resources: " + file_ + ": component " + log::quote(type) + " on " +
                      log::quote(made.path.empty() ? made.object->name() : made.path) +
                      " not made: " + log::quote(e.what()));
        }
    }
}

}  // namespace pb
