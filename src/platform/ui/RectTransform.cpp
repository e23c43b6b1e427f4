/*
 * Works out rectangles and anchored positions on demand from anchors, pivot, size delta and the
 * parent's frame; what is stored is the transform's local position. A change to one rectangle
 * moves the reference points of those inside it, so the setters run their change through
 * relayout(), which puts the inner anchored positions back.
 */
#include "pb/ui/RectTransform.h"

#include <utility>
#include <vector>

#include "pb/core/GameObject.h"
#include "pb/ui/Canvas.h"

namespace pb {

namespace {
Vec2 mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
Vec2 lerp2(Vec2 a, Vec2 b, Vec2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

// RectTransforms below `t`, stopping at objects without one (their rectangle is a point, so
// nothing further down depends on this layout).
void collectInner(const Transform* t, std::vector<RectTransform*>& out) {
    for (size_t i = 0; i < t->childCount(); ++i) {
        Transform* c = t->child(i);
        if (auto* rt = c->gameObject()->getComponent<RectTransform>()) {
            out.push_back(rt);
            collectInner(c, out);
        }
    }
}
}  // namespace

bool RectTransform::spansCanvas() const {
    auto* canvas = gameObject()->getComponent<Canvas>();
    return canvas && canvas->isRootCanvas();
}

// The root canvas reports a centred rectangle whatever its pivot_ holds, so children must measure
// from the centre as well.
Vec2 RectTransform::effectivePivot() const {
    return spansCanvas() ? Vec2{0.5f, 0.5f} : pivot_;
}

RectTransform::Frame RectTransform::parentFrame() const {
    Transform* p = transform()->parent();
    if (!p) return {};
    GameObject* pg = p->gameObject();
    if (auto* rt = pg->getComponent<RectTransform>())
        return {rt->rect().size(), rt->effectivePivot()};
    if (auto* canvas = pg->getComponent<Canvas>(); canvas && canvas->isRootCanvas())
        return {Canvas::referenceSize(), {0.5f, 0.5f}};
    return {};
}

// The anchored position's zero point, in the parent's local space. With a parent 100 wide and
// pivot 0.5, anchors 0 to 1 and an own pivot of 0 give (0 - 0.5) * 100 = -50, the parent's left
// edge.
Vec2 RectTransform::anchorReference() const {
    Frame f = parentFrame();
    return mul(lerp2(anchorMin_, anchorMax_, pivot_) - f.pivot, f.size);
}

Vec2 RectTransform::anchoredPosition() const {
    Vec3 p = transform()->localPosition();
    return Vec2{p.x, p.y} - anchorReference();
}

void RectTransform::setAnchoredPosition(Vec2 a) {
    Vec3 p = transform()->localPosition();
    Vec2 xy = a + anchorReference();
    transform()->setLocalPosition({xy.x, xy.y, p.z});
}

Rect RectTransform::rect() const {
    if (spansCanvas()) {
        Vec2 s = Canvas::referenceSize();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    // The size delta adds to the span between the anchors: anchors 0 to 1 in a parent 200 wide
    // with a delta of -20 give 180. parentFrame() asks the parent's rect() in turn, so the size
    // resolves up the hierarchy.
    Vec2 size = sizeDelta_ + mul(anchorMax_ - anchorMin_, parentFrame().size);
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Rect RectTransform::worldRect() const {
    Vec3 wp = transform()->position();
    Vec3 ls = transform()->lossyScale();
    Vec2 origin{wp.x, wp.y}, scale{ls.x, ls.y};
    Rect r = rect();
    return Rect::fromCorners(origin + mul(r.min(), scale), origin + mul(r.max(), scale));
}

// The inner anchored positions must be read before the change, as they are derived from the old
// sizes and pivots. The whole subtree is gathered because a stretched child passes a new size on
// to its own children. A child anchored to the right edge of a centred parent moves from local x
// 50 to 100 when the parent grows from 100 to 200.
template <typename F>
void RectTransform::relayout(F&& change) {
    std::vector<RectTransform*> inner;
    collectInner(transform(), inner);
    std::vector<Vec2> kept;
    kept.reserve(inner.size());
    for (RectTransform* rt : inner) kept.push_back(rt->anchoredPosition());
    change();
    for (size_t i = 0; i < inner.size(); ++i) inner[i]->setAnchoredPosition(kept[i]);
}

void RectTransform::setAnchors(Vec2 min, Vec2 max) {
    // Read before the anchors change, since the same local position would give another anchored
    // position afterwards.
    Vec2 own = anchoredPosition();
    relayout([&] {
        anchorMin_ = min;
        anchorMax_ = max;
        setAnchoredPosition(own);
    });
}

void RectTransform::setPivot(Vec2 p) {
    Vec2 own = anchoredPosition();
    relayout([&] {
        pivot_ = p;
        setAnchoredPosition(own);
    });
}

void RectTransform::setSizeDelta(Vec2 s) {
    // The own anchored position needs no restoring here: its reference point does not depend on
    // the size delta.
    relayout([&] { sizeDelta_ = s; });
}

void RectTransform::stretchToParent() {
    relayout([&] {
        anchorMin_ = {0, 0};
        anchorMax_ = {1, 1};
        pivot_ = {0.5f, 0.5f};
        sizeDelta_ = {};
        // Comes last, because the local position is computed from the new anchors and pivot.
        setAnchoredPosition({});
    });
}

}  // namespace pb
