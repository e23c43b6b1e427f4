// Small helpers for building the user interface in code.
#pragma once

#include <string>
#include <vector>

#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"
#include "pb/ui/Text.h"

namespace pb {
class Image;
class Button;
}  // namespace pb

namespace content::ui {

// A user-interface object under `parent` with its rectangle: anchored at `anchor` of the
// parent (0..1), at `position` from that anchor, of `size` reference pixels.
pb::GameObject* rect(std::string name, pb::Transform* parent, pb::Vec2 anchor, pb::Vec2 position,
                     pb::Vec2 size);
// A rectangle that covers its whole parent.
pb::GameObject* fill(std::string name, pb::Transform* parent);
// A rectangle that covers the whole screen, bars included, under a parent that spans the
// reference screen: veils and backdrops.
pb::GameObject* screenFill(std::string name, pb::Transform* parent);
pb::Image* image(pb::GameObject* go, std::string sprite, pb::Color color,
                 bool pointerTarget = true);
pb::Text* text(pb::GameObject* go, std::string content, float size, pb::Color color,
               pb::HAlign h = pb::HAlign::Center, pb::VAlign v = pb::VAlign::Middle);
// A text that holds `key` of the game's texts (src/flow/TextKeys.h), its places filled from
// `args`: it follows the language shown.
pb::Text* keyedText(pb::GameObject* go, const char* key, float size, pb::Color color,
                    std::vector<std::string> args = {}, pb::HAlign h = pb::HAlign::Center,
                    pb::VAlign v = pb::VAlign::Middle);
// A root canvas object.
pb::GameObject* canvas(std::string name, int sortingOrder, pb::Transform* parent = nullptr);

}  // namespace content::ui
