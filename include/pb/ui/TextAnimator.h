// Plays the inline tags of the Text on the same object.
//
//   <bounce>Unlock!</bounce> more   the letters between the tags hop one after another
//
// A <bounce> without its closing tag lasts to the end of the text. Other tags, and a '<'
// that opens no tag, stay in the text as they are. The animator shows the text without the
// tags (plainText) and, per character of it (UTF-8 code points, not bytes), a vertical offset
// for the current game time, counted from when the text last changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pb/core/Component.h"

namespace pb {

class TextAnimator : public Behaviour<TextAnimator> {
public:
    struct Character {
        uint32_t byteOffset = 0;  // in plainText()
        uint32_t byteLength = 0;
        // Turn in the wave among the hopping characters; -1 for characters that stay put
        // (outside <bounce>, and spaces).
        int bounceIndex = -1;
    };

    // Height of a hop in the text's units (reference pixels).
    float amplitude() const { return amplitude_; }
    void setAmplitude(float a) { amplitude_ = a; }
    // How much later each hopping character starts than the one before it, in seconds.
    float letterDelay() const { return letterDelay_; }
    void setLetterDelay(float s) { letterDelay_ = s; }
    // Seconds of one hop.
    float period() const { return period_; }
    void setPeriod(float s) { period_ = s > 1e-3f ? s : 1e-3f; }

    // The text without its tags; reads the Text's current content.
    const std::string& plainText() const;
    const std::vector<Character>& characters() const;
    size_t characterCount() const { return characters().size(); }
    bool isBouncing(size_t index) const;
    // Offset upwards of character `index` now (0 outside the text or for still characters).
    float verticalOffset(size_t index) const;
    // The same, `seconds` after the text was shown.
    float verticalOffsetAt(size_t index, double seconds) const;
    // Game time at which the current text was first seen.
    double shownAt() const;

    void Awake() override;
    void Update() override { sync(); }

private:
    // Parses the Text's content again when it changed since the last look.
    void sync() const;
    void parse(const std::string& source) const;

    float amplitude_ = 12;
    float letterDelay_ = 0.08f;
    float period_ = 0.6f;

    mutable bool parsed_ = false;
    mutable std::string source_;
    mutable std::string plain_;
    mutable std::vector<Character> characters_;
    mutable double shownAt_ = 0;
};

}  // namespace pb
