// A user-interface text: content, colour, size and alignment. Inline tags such as <bounce>
// are kept in the text and played by a TextAnimator on the same object.
#pragma once

#include <string>

#include "pb/ui/Graphic.h"
#include "pb/ui/TextAlignment.h"

namespace pb {

class Text : public Behaviour<Text, Graphic> {
public:
    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    float fontSize() const { return fontSize_; }
    void setFontSize(float s) { fontSize_ = s; }
    HAlign hAlign() const { return hAlign_; }
    VAlign vAlign() const { return vAlign_; }
    void setAlignment(HAlign h, VAlign v) {
        hAlign_ = h;
        vAlign_ = v;
    }
    bool bold() const { return bold_; }
    void setBold(bool b) { bold_ = b; }
    // A rim of `color` round every glyph, `width` reference pixels wide (0: none), so the text
    // reads on any background. It fades with the text: its alpha is multiplied by the text's.
    Color outlineColor() const { return outlineColor_; }
    float outlineWidth() const { return outlineWidth_; }
    void setOutline(Color color, float width) {
        outlineColor_ = color;
        outlineWidth_ = width > 0 ? width : 0;
    }

private:
    std::string text_;
    float fontSize_ = 48;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;
    bool bold_ = false;
    Color outlineColor_ = Color::black();
    float outlineWidth_ = 0;
};

}  // namespace pb
