// Text standing in the world (a "+5" over a pin), drawn at its object's placement. A Graphic,
// so tweens colour and fade it; it is never a pointer target.
#pragma once

#include <string>

#include "pb/ui/Graphic.h"
#include "pb/ui/TextAlignment.h"

namespace pb {

class TextMesh : public Behaviour<TextMesh, Graphic> {
public:
    TextMesh() { setRaycastTarget(false); }

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    // Height of a line in world units.
    float fontSize() const { return fontSize_; }
    void setFontSize(float s) { fontSize_ = s; }
    // Which point of the text block sits at the object's origin.
    HAlign hAlign() const { return hAlign_; }
    VAlign vAlign() const { return vAlign_; }
    void setAlignment(HAlign h, VAlign v) {
        hAlign_ = h;
        vAlign_ = v;
    }
    bool bold() const { return bold_; }
    void setBold(bool b) { bold_ = b; }

private:
    std::string text_;
    float fontSize_ = 1;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;
    bool bold_ = false;
};

}  // namespace pb
