/*
 * Turns data files into template objects and keeps each one for later loads. A load reduces the
 * path to a key, looks in the cache, and otherwise reads, parses, checks and builds the file,
 * using the component factories registered by then. A missing, unreadable or malformed file gives
 * null and a warning and is not cached, so the next load tries again.
 */
#include "pb/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pb/core/GameObject.h"
#include "pb/core/JsonText.h"
#include "pb/core/Log.h"
#include "pb/resources/TemplateBuilder.h"

namespace pb {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".json";

std::string cacheKey(std::string_view path) {
    // "LevelData/Level1.json" and "LevelData/Level1" both become the key "LevelData/Level1", so
    // they share one template.
    if (path.size() >= kExtension.size() &&
        path.substr(path.size() - kExtension.size()) == kExtension)
        path.remove_suffix(kExtension.size());
    return std::string(path);
}

}  // namespace

Resources::Resources(std::string rootDir) : root_(std::move(rootDir)) {}

void Resources::registerComponent(std::string typeName, ComponentFactory factory) {
    factories_[std::move(typeName)] = std::move(factory);
}

bool Resources::hasComponentType(std::string_view typeName) const {
    return factories_.find(typeName) != factories_.end();
}

GameObject* Resources::load(std::string_view path) {
    std::string key = cacheKey(path);
    if (auto it = cache_.find(key); it != cache_.end()) {
        if (GameObject* cached = it->second.get()) return cached;
        // The dead entry has to go, because emplace below would leave an existing key as it is.
        cache_.erase(it);  // the template was destroyed: build it again
    }
    if (loading_.count(key)) {
        log::warn("resources: " + key + ": the file refers to itself");
        return nullptr;
    }
    // Marks the key while its file is being built, so that a nested load of the same path gets
    // null instead of recursing without end.
    loading_.insert(key);
    GameObject* made = build(key);
    loading_.erase(key);
    if (made) cache_.emplace(key, Ref<GameObject>(made));
    return made;
}

bool Resources::exists(std::string_view path) const {
    const std::string key = cacheKey(path);
    if (auto it = cache_.find(key); it != cache_.end() && it->second.get()) return true;
    std::error_code ec;
    return fs::is_regular_file(fs::path(root_) / (key + std::string(kExtension)), ec);
}

GameObject* Resources::build(const std::string& key) {
    // The extension is appended, not replaced: a key such as "v1.2" must give v1.2.json.
    const fs::path file = fs::path(root_) / (key + std::string(kExtension));
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        log::warn("resources: " + key + ": no file " + file.string());
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log::warn("resources: " + key + ": cannot read " + file.string());
        return nullptr;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        log::warn("resources: " + key + ": cannot read " + file.string());
        return nullptr;
    }
    jsontext::Result parsed = jsontext::parse(text);
    if (!parsed.ok()) {
        log::warn("resources: " + key + ": " + file.string() + " is " + parsed.error);
        return nullptr;
    }
    TemplateBuilder builder(key, file.stem().string(), factories_);
    // build reads fields without testing their types, so it may only run after check has found no
    // problem.
    if (std::string problem = builder.check(parsed.value); !problem.empty()) {
        log::warn("resources: " + key + ": " + file.string() + ": " + problem);
        return nullptr;
    }
    return builder.build(parsed.value);
}

}  // namespace pb
