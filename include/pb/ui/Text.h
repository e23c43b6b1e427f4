// A user-interface text: content, colour, size and alignment. Inline tags such as <bounce>
// are kept in the text and played by a TextAnimator on the same object.
//
// A text set by key (setKey) is looked up in the engine's TextTable, its places filled from
// the arguments, and looked up again whenever the table's language has changed since: every
// text shown follows a language switch at once. setText writes a text that holds no key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb/ui/Graphic.h"
#include "pb/ui/TextAlignment.h"

namespace pb {

class Text : public Behaviour<Text, Graphic> {
public:
    const std::string& text() const {
        if (!key_.empty()) resolve();
        return text_;
    }
    void setText(std::string t) {
        text_ = std::move(t);
        key_.clear();
        args_.clear();
    }
    // The text of `key` in the language shown, its places filled from `args`.
    void setKey(std::string key, std::vector<std::string> args = {});
    // The key the text holds; empty for a text set by setText.
    const std::string& key() const { return key_; }
    const std::vector<std::string>& args() const { return args_; }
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
    // Looks the key up again when the table changed since the last look.
    void resolve() const;

    mutable std::string text_;
    std::string key_;
    std::vector<std::string> args_;
    mutable uint64_t resolvedVersion_ = 0;
    float fontSize_ = 48;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;
    bool bold_ = false;
    Color outlineColor_ = Color::black();
    float outlineWidth_ = 0;
};

}  // namespace pb
