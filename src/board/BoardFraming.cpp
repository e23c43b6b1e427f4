/*
 * Measures the play area once, at start, and fits the camera so that it shows in the room the
 * interface leaves. Later frames only compare the screen size with the one last framed and fit
 * again when it differs. Objects added or moved after the start do not change the bounds.
 */
#include "board/BoardFraming.h"

#include <algorithm>
#include <limits>

#include "flow/SceneManagement.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"
#include "pb/ui/Canvas.h"

namespace {

// Starts inside out, so the first point added becomes both corners, and x0 > x1 means nothing was
// added.
struct Extent {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    bool empty() const { return x0 > x1; }
    // Counts positions, not sizes, so the margin has to cover whatever sticks out around them.
    void add(const pb::Transform* t) {
        const pb::Vec3 p = t->position();
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        for (size_t i = 0; i < t->childCount(); ++i) add(t->child(i));
    }
};

}  // namespace

void BoardFraming::Start() {
    Extent e;
    for (const auto& ref : playArea)
        if (const pb::Transform* t = ref.get()) e.add(t);
    if (const SceneManagement* s = scenes.get())
        if (const pb::GameObject* level = s->level.get()) e.add(level->transform());
    if (e.empty()) {
        pb::log::warn("board framing: no play area; the camera keeps its view");
        return;
    }
    bounds_ = pb::Rect::fromCorners({e.x0 - margin, e.y0 - margin}, {e.x1 + margin, e.y1 + margin});
    frame();
}

void BoardFraming::Update() {
    pb::Engine& e = pb::engine();
    if (e.screenWidth() != framedWidth_ || e.screenHeight() != framedHeight_) frame();
}

pb::Rect BoardFraming::boardArea() const {
    // In reference pixels of the interface first, then onto the screen.
    float bottom = 0, top = pb::Canvas::kReferenceHeight, left = 0;
    const float right = pb::Canvas::kReferenceWidth - gap;
    for (const auto& ref : shopButtons)
        if (const pb::RectTransform* rt = ref.get())
            bottom = std::max(bottom, rt->worldRect().yMax());
    for (const auto& ref : topBar)
        if (const pb::RectTransform* rt = ref.get()) top = std::min(top, rt->worldRect().yMin());
    for (const auto& ref : sideColumn)
        if (const pb::RectTransform* rt = ref.get()) left = std::max(left, rt->worldRect().xMax());
    return pb::Rect::fromCorners(pb::canvasToScreen({left + gap, bottom + gap}),
                                 pb::canvasToScreen({right, top - gap}));
}

void BoardFraming::frame() {
    pb::Engine& e = pb::engine();
    // Noted before the early returns, so a fit that fails is not tried again, nor its warning
    // repeated, each frame.
    framedWidth_ = e.screenWidth();
    framedHeight_ = e.screenHeight();
    pb::Camera* camera = gameObject()->getComponent<pb::Camera>();
    if (!camera || !(bounds_.width > 0 && bounds_.height > 0)) return;
    const pb::Rect area = boardArea();
    if (!(area.width > 0 && area.height > 0)) {
        pb::log::warn("board framing: the interface leaves the board no room; the view is kept");
        return;
    }
    // As large as fits; the middle line on the interface's middle when there is room, else
    // pushed just clear of the side column; centred up and down.
    const float k = std::min(area.width / bounds_.width, area.height / bounds_.height);
    // k is screen pixels per world unit: a 6 by 10 board in a 600 by 800 area gets min(100, 80) =
    // 80 and covers 480 by 800.
    const float width = bounds_.width * k, height = bounds_.height * k;
    const float centreLine = pb::canvasToScreen({pb::Canvas::kReferenceWidth * 0.5f, 0}).x;
    // Left edge that puts world x `middle` on the centre line: with xMin -3, middle 0, k 80 and
    // centre 540 it is 300; an area starting at 350 then pushes it to 350.
    float x = centreLine + (bounds_.xMin() - middle) * k;
    x = std::clamp(x, area.xMin(), area.xMax() - width);
    const float y = area.y + (area.height - height) * 0.5f;
    camera->fit(bounds_, 0, {x, y, width, height});
}
