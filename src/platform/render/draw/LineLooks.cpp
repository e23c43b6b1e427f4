/*
 * Keeps the looks of lines by name in one registry shared by the whole program. A lookup returns a
 * pointer into it, or null for an unknown name, which is logged only the first time.
 */
#include "pb/render/LineLooks.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "pb/core/Log.h"

namespace pb::art {

namespace {

class Registry {
public:
    Registry() { looks_[""] = LineLook{{LineLayer{}}, {}}; }

    void add(std::string name, LineLook look) {
        std::lock_guard lock(mutex_);
        // Adding a name again overwrites its look in place, so pointers handed out earlier then
        // show the new one.
        looks_[std::move(name)] = std::move(look);
    }

    const LineLook* find(std::string_view name) {
        std::lock_guard lock(mutex_);
        if (auto it = looks_.find(name); it != looks_.end()) return &it->second;
        if (reported_.emplace(name).second)
            log::warn("pictures: no line look is called " + log::quote(name) +
                      "; the line is not drawn");
        return nullptr;
    }

private:
    std::mutex mutex_;
    std::map<std::string, LineLook, std::less<>> looks_;  // a look stays where it is
    std::set<std::string, std::less<>> reported_;
};

Registry& registry() {
    // Built on first use, so it is ready however early a look is registered.
    static Registry r;
    return r;
}

}  // namespace

void registerLineLook(std::string name, LineLook look) {
    registry().add(std::move(name), std::move(look));
}

const LineLook* findLineLook(std::string_view name) {
    return registry().find(name);
}

}  // namespace pb::art
