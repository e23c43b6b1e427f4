/*
 * Builds interface objects in code. The object functions create a game object through the engine,
 * give it a rectangle and hand it back; image and text add a graphic to an object that already
 * exists, so a caller makes the rectangle first and dresses it afterwards. screenFill builds on
 * fill, and keyedText on text.
 */
#include "content/UiBuilder.h"

#include "pb/core/Engine.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/ScreenFill.h"

namespace content::ui {

pb::GameObject* rect(std::string name, pb::Transform* parent, pb::Vec2 anchor, pb::Vec2 position,
                     pb::Vec2 size) {
    auto* go = pb::engine().createObject(std::move(name), parent);
    auto* rt = go->addComponent<pb::RectTransform>();
    // Both anchors sit on one point, so the size below is the full size and does not follow the
    // parent's.
    rt->setAnchors(anchor, anchor);
    rt->setSizeDelta(size);
    rt->setAnchoredPosition(position);
    return go;
}

pb::GameObject* fill(std::string name, pb::Transform* parent) {
    auto* go = pb::engine().createObject(std::move(name), parent);
    go->addComponent<pb::RectTransform>()->stretchToParent();
    return go;
}

pb::GameObject* screenFill(std::string name, pb::Transform* parent) {
    pb::GameObject* go = fill(std::move(name), parent);
    go->addComponent<pb::ScreenFill>();
    return go;
}

pb::Image* image(pb::GameObject* go, std::string sprite, pb::Color color, bool pointerTarget) {
    auto* img = go->addComponent<pb::Image>();
    img->setSprite(std::move(sprite));
    img->setColor(color);
    img->setRaycastTarget(pointerTarget);
    return img;
}

pb::Text* text(pb::GameObject* go, std::string content, float size, pb::Color color, pb::HAlign h,
               pb::VAlign v) {
    auto* t = go->addComponent<pb::Text>();
    t->setText(std::move(content));
    t->setFontSize(size);
    t->setColor(color);
    t->setAlignment(h, v);
    // Labels are no pointer targets, so they do not take presses meant for the graphic behind
    // them.
    t->setRaycastTarget(false);
    return t;
}

pb::Text* keyedText(pb::GameObject* go, const char* key, float size, pb::Color color,
                    std::vector<std::string> args, pb::HAlign h, pb::VAlign v) {
    // The empty content is only a placeholder until the key is set.
    pb::Text* t = text(go, "", size, color, h, v);
    t->setKey(key, std::move(args));
    return t;
}

pb::GameObject* canvas(std::string name, int sortingOrder, pb::Transform* parent) {
    auto* go = pb::engine().createObject(std::move(name), parent);
    go->addComponent<pb::Canvas>()->setSortingOrder(sortingOrder);
    auto* rt = go->addComponent<pb::RectTransform>();
    // The canvas spans the reference screen, which screenFill expects of its parent.
    rt->setSizeDelta(pb::Canvas::referenceSize());
    go->transform()->setPosition({540, 960, 0});
    return go;
}

}  // namespace content::ui
