// How the components of a resource file refer to other objects of the same file: by a path from
// the file's root object, child names separated by '/' ("Pins/Pin3"); "" or "." is the root.
// Every object of the file exists before the first component is made; components are made in
// file order, so a reference to a component further down the file is resolved in defer().
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pb/core/GameObject.h"

namespace pb {

class RefResolver {
public:
    // `file` names the resource in log lines.
    RefResolver(std::string file, GameObject* root);

    // The object at `path`, or null with one log line when nothing is there.
    GameObject* object(std::string_view path) const;
    Transform* transform(std::string_view path) const;
    // The first component of type T on the object at `path`, or null with one log line.
    template <typename T>
    T* component(std::string_view path) const {
        GameObject* go = object(path);
        if (!go) return nullptr;
        T* found = go->getComponent<T>();
        if (!found) missingComponent(path);
        return found;
    }

    // Runs `fn` once every component of the file has been made.
    void defer(std::function<void()> fn) const { deferred_.push_back(std::move(fn)); }
    // Called by the loader when the components are done; runs and forgets the deferred calls.
    void runDeferred();

    const std::string& file() const { return file_; }
    GameObject* root() const { return root_; }

private:
    void missingComponent(std::string_view path) const;

    std::string file_;
    GameObject* root_;
    mutable std::vector<std::function<void()>> deferred_;
};

}  // namespace pb
