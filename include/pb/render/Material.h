// Materials: colour, texture and its offset, stencil comparison. Renderers share a material
// until one asks for its own copy.
#pragma once

#include <memory>
#include <string>

#include "pb/math/Vector.h"

namespace pb {

enum class StencilCompare { Always, Equal, NotEqual };

struct Material {
    std::string name;
    Color color = Color::white();
    std::string texture;     // texture name; empty: plain colour
    Vec2 mainTextureOffset;  // in texture widths
    StencilCompare stencil = StencilCompare::Always;
    bool additive = false;  // glows and halos
    float emission = 0;     // 0 to 1: how much it lights itself

    static std::shared_ptr<Material> make(std::string name, Color color, std::string texture = {}) {
        auto m = std::make_shared<Material>();
        m->name = std::move(name);
        m->color = color;
        m->texture = std::move(texture);
        return m;
    }
    std::shared_ptr<Material> copy() const { return std::make_shared<Material>(*this); }
};

}  // namespace pb
