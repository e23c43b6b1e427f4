// Scene objects: name, tag, layer, active flag, a transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/Object.h"

namespace pb {

class Transform;

// Which world an object lives in: a loaded scene, the persistent set that survives scene
// loads, or the template store (templates never run).
using SceneId = int;
inline constexpr SceneId kTemplateScene = -1;
inline constexpr SceneId kPersistentScene = 0;

class GameObject final : public Object {
public:
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    // Active itself and through all its parents; always false for templates.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform* transform() const { return transform_; }
    SceneId scene() const { return scene_; }
    bool isTemplate() const { return scene_ == kTemplateScene; }
    // Destroy was called on it or an ancestor; it is removed at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    template <typename T>
    T* addComponent() {
        return static_cast<T*>(addComponentInstance(std::make_unique<T>()));
    }
    Component* addComponentInstance(std::unique_ptr<Component> component);

    template <typename T>
    T* getComponent() const {
        for (auto& c : components_)
            if (detail::isA<T>(c.get())) return static_cast<T*>(c.get());
        return nullptr;
    }
    template <typename T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (detail::isA<T>(c.get())) out.push_back(static_cast<T*>(c.get()));
        return out;
    }
    // This object first, then its descendants depth-first; inactive ones only when asked.
    template <typename T>
    T* getComponentInChildren(bool includeInactive = false) const;
    // This object first, then its ancestors.
    template <typename T>
    T* getComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    GameObject() = default;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool removing_ = false;
    SceneId scene_ = 0;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace pb

#include "pb/core/Transform.h"

namespace pb {

template <typename T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (size_t i = 0; i < transform_->childCount(); ++i) {
        GameObject* c = transform_->child(i)->gameObject();
        if (!includeInactive && !c->activeSelf()) continue;
        if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <typename T>
T* GameObject::getComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* found = t->gameObject()->getComponent<T>()) return found;
    return nullptr;
}

}  // namespace pb
