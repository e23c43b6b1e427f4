#include "pb/render/FpsOverlay.h"

#include <algorithm>
#include <cstdio>

#include "pb/render/DrawList.h"
#include "pb/render/TextCache.h"
#include "platform/render/draw/TextPainter.h"

namespace pb {

namespace {

// Sizes in pixels of the 1920-pixel-tall reference output.
constexpr float kReferenceHeight = 1920;
constexpr float kTextPixels = 20;
constexpr float kPadding = 10;
constexpr float kMargin = 12;
// Below the top bar and the level's bar, clear of the money and the level's name.
constexpr float kTop = 190;
const Color kPill{0.05f, 0.05f, 0.08f, 0.78f};

}  // namespace

std::string FpsOverlay::text(const FrameStats::Summary& f) {
    auto ms = [&](FramePhase p) { return f.phaseMs[static_cast<size_t>(p)]; };
    char out[200];
    std::snprintf(out, sizeof out,
                  "%.0f fps  %.2f ms  driver %.2f\nupdate %.2f  physics %.2f  list %.2f  draw %.2f",
                  f.framesPerSecond, f.frameMs, f.driverMs, ms(FramePhase::Update),
                  ms(FramePhase::Physics), ms(FramePhase::Record), ms(FramePhase::Draw));
    return out;
}

void FpsOverlay::record(DrawList& list, TextCache& cache, const FrameStats::Summary& figures) {
    const float k = static_cast<float>(list.height()) / kReferenceHeight;
    const float pixels = kTextPixels * k;
    const std::string lines = text(figures);
    // As wide as the longer line, as tall as two lines.
    float width = 0, lineHeight = pixels;
    for (size_t from = 0; from <= lines.size();) {
        size_t to = lines.find('\n', from);
        if (to == std::string::npos) to = lines.size();
        if (const TextCache::Line* line = cache.get(lines.substr(from, to - from), pixels)) {
            width = std::max(width, static_cast<float>(line->width) * pixels /
                                        static_cast<float>(std::max(line->pixelSize, 1)));
            lineHeight = static_cast<float>(line->height) * pixels /
                         static_cast<float>(std::max(line->pixelSize, 1));
        }
        from = to + 1;
    }
    if (width <= 0) width = pixels * 20;
    // Round ends as deep as the pill: the lines keep clear of them by the radius.
    const float top = kTop * k;
    const float bottom = top + 2 * lineHeight + 2 * kPadding * k;
    const float radius = (bottom - top) / 2;
    const float right = static_cast<float>(list.width()) - kMargin * k;
    const float left = std::max(0.0f, right - width - 2 * radius);
    list.setClip(list.full());
    const float y = (top + bottom) / 2;
    list.capsule({std::min(left + radius, right - radius), y}, {right - radius, y}, radius, kPill);
    TextStyle style;
    style.pixels = pixels;
    style.color = Color::white();
    style.hAlign = HAlign::Left;
    style.vAlign = VAlign::Middle;
    TextPainter::draw(list, cache, lines, style,
                      TextBox{left + radius, top, right - radius, bottom});
}

}  // namespace pb
