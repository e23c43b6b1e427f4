// A user-interface image: sprite, colour and fill amount.
#pragma once

#include <memory>
#include <string>

#include "pb/render/Material.h"
#include "pb/ui/Graphic.h"

namespace pb {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Behaviour<Image, Graphic> {
public:
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string name) { sprite_ = std::move(name); }
    // 0 to 1; values outside are clamped.
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    // The material the image is drawn with (null: the default user-interface material).
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    // What the renderer draws with; a specialised image may return a changed copy.
    virtual std::shared_ptr<Material> materialForRendering() const;

private:
    std::string sprite_;
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::None;
    std::shared_ptr<Material> material_;
};

}  // namespace pb
