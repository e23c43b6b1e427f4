// The tutorial's darkening: an image drawn everywhere except inside the hole it sits in (its
// stencil comparison is turned to not-equal).
#pragma once

#include "pb/ui/Image.h"

class CutoutMaskUI : public pb::Behaviour<CutoutMaskUI, pb::Image> {
public:
    std::shared_ptr<pb::Material> materialForRendering() const override;
};
