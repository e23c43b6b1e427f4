// A user-interface mask: the elements inside it are drawn through a stencil of its rectangle
// (its RectTransform), and only the part of them inside that rectangle catches the pointer.
#pragma once

#include "pb/core/Component.h"

namespace pb {

class Mask : public Behaviour<Mask> {
public:
    // Whether the mask's own graphic is drawn; hidden, it still shapes the stencil.
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void setShowMaskGraphic(bool show) { showMaskGraphic_ = show; }

private:
    bool showMaskGraphic_ = true;
};

}  // namespace pb
