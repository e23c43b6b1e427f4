#include "tutorial/CutoutMaskUI.h"

std::shared_ptr<pb::Material> CutoutMaskUI::materialForRendering() const {
    std::shared_ptr<pb::Material> normal = Image::materialForRendering();
    // Made on each request: the image's own material may change in between.
    std::shared_ptr<pb::Material> cut =
        normal ? normal->copy() : pb::Material::make("CutoutMask", pb::Color::white());
    cut->stencil = pb::StencilCompare::NotEqual;
    return cut;
}
