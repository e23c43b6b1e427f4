/*
 * Strips the bounce tags from the object's Text and computes how far each marked character is
 * lifted at a given time. The accessors go through sync(), which parses again only when the text
 * has changed, so the plain text, the character list and the start time belong to the same source.
 * A new text also restarts the bounce.
 */
#include "pb/ui/TextAnimator.h"

#include <cmath>
#include <string_view>

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/ui/Text.h"

namespace pb {

namespace {
constexpr std::string_view kBounceOpen = "<bounce>";
constexpr std::string_view kBounceClose = "</bounce>";

// Length of the UTF-8 sequence starting at s[i]; 0 when it is not a valid one.
size_t sequenceLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE2 shifted right by 4 is 0xE, so three bytes. A
    // continuation byte in this place matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length check keeps the loop below from reading past the end of a cut-off sequence.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

bool isSpace(std::string_view ch) {
    return ch.size() == 1 && (ch[0] == ' ' || ch[0] == '\n' || ch[0] == '\t' || ch[0] == '\r');
}
}  // namespace

void TextAnimator::Awake() {
    if (!gameObject()->getComponent<Text>())
        log::warn("TextAnimator on '" + gameObject()->name() + "' has no Text to animate");
}

void TextAnimator::sync() const {
    const Text* text = gameObject()->getComponent<Text>();
    // Static, so that the reference below stays valid when there is no Text.
    static const std::string kEmpty;
    const std::string& current = text ? text->text() : kEmpty;
    // The parsed_ flag makes the first call go through even when the text is empty and equals the
    // initial source.
    if (parsed_ && current == source_) return;
    parsed_ = true;
    source_ = current;
    shownAt_ = Engine::current() ? engine().time().time() : 0.0;
    parse(current);
}

void TextAnimator::parse(const std::string& source) const {
    plain_.clear();
    characters_.clear();
    std::string_view s = source;
    int depth = 0;
    int turn = 0;
    bool malformed = false;
    size_t i = 0;
    while (i < s.size()) {
        // Tags add nothing to plain_ or characters_, so character indices count only what is
        // displayed.
        if (s.compare(i, kBounceOpen.size(), kBounceOpen) == 0) {
            ++depth;
            i += kBounceOpen.size();
            continue;
        }
        if (s.compare(i, kBounceClose.size(), kBounceClose) == 0) {
            // A closing tag without an opening one is dropped, and the depth never goes below
            // zero.
            if (depth > 0) --depth;
            i += kBounceClose.size();
            continue;
        }
        size_t n = sequenceLength(s, i);
        if (n == 0) {
            malformed = true;
            n = 1;  // a stray byte stands for one character
        }
        std::string_view ch = s.substr(i, n);
        Character c;
        // The offset points into plain_, not the source, so it is taken before the character is
        // appended.
        c.byteOffset = static_cast<uint32_t>(plain_.size());
        c.byteLength = static_cast<uint32_t>(n);
        // Spaces take no turn, so the wave does not pause at them: in a marked "a b", a gets 0 and
        // b gets 1. Turns run on across separate marked stretches.
        if (depth > 0 && !isSpace(ch)) c.bounceIndex = turn++;
        plain_.append(ch);
        characters_.push_back(c);
        i += n;
    }
    if (malformed)
        log::warn("text on " + log::quote(gameObject()->name()) +
                  " is not valid UTF-8: " + log::quote(source));
}

const std::string& TextAnimator::plainText() const {
    sync();
    return plain_;
}

const std::vector<TextAnimator::Character>& TextAnimator::characters() const {
    sync();
    return characters_;
}

double TextAnimator::shownAt() const {
    sync();
    return shownAt_;
}

bool TextAnimator::isBouncing(size_t index) const {
    const auto& cs = characters();
    return index < cs.size() && cs[index].bounceIndex >= 0;
}

float TextAnimator::verticalOffsetAt(size_t index, double seconds) const {
    const auto& cs = characters();
    if (index >= cs.size() || cs[index].bounceIndex < 0) return 0;
    // Each turn starts one letter delay after the previous: with a delay of 0.1, turn 2 rests
    // until 0.2 seconds. Half a period later the sine is 1 and the lift is the full amplitude; the
    // absolute value makes every period an upward hop.
    double phase = seconds - cs[index].bounceIndex * static_cast<double>(letterDelay_);
    if (phase < 0) return 0;
    return amplitude_ * static_cast<float>(std::fabs(std::sin(kPi * phase / period_)));
}

float TextAnimator::verticalOffset(size_t index) const {
    double now = Engine::current() ? engine().time().time() : 0.0;
    return verticalOffsetAt(index, now - shownAt());
}

}  // namespace pb
