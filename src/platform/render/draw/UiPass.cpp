/*
 * Turns the canvas trees of the loaded scenes into draw commands. record() gathers the topmost
 * canvases with findCanvases(), sorts them and walks each with node(), which draws an object's own
 * images and texts before its children. What a parent imposes (clip, mask, press scale, shade,
 * grey) travels down in a State passed by value, so a change made for one subtree never reaches
 * its siblings. list_ and view_ are set only while record() runs, and the drawing methods and
 * boxOf() dereference them unchecked, so nothing here may be called outside it.
 */
#include "platform/render/draw/UiPass.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "pb/core/Engine.h"
#include "pb/render/Art.h"
#include "pb/render/Pictures.h"
#include "pb/render/TextCache.h"
#include "pb/ui/Button.h"
#include "pb/ui/Canvas.h"
#include "pb/ui/Image.h"
#include "pb/ui/Mask.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextAnimator.h"
#include "platform/render/draw/TextPainter.h"
#include "platform/render/draw/ViewMapping.h"

namespace pb {

namespace {

constexpr float kPressedScale = 0.95f;
constexpr float kPressedShade = 0.82f;

IRect pixels(float x0, float y0, float x1, float y1) {
    return pixelsCovered(x0, y0, x1, y1);
}

}  // namespace

// Returns the object's first canvas component, enabled or not, or null. The static_cast holds
// because the answer is stored per exact dynamic type, so a type once found to be a canvas is one
// for each object of that type.
Canvas* UiPass::canvasOf(GameObject* go) {
    // The search meets every object of the scenes; remember per component type whether it is
    // a canvas rather than asking dynamic_cast each time.
    // The last answers sit in a small table by type, so most components cost no hashing.
    for (const auto& owned : go->components()) {
        Component* c = owned.get();
        const std::type_info* type = &typeid(*c);
        // The low four bits of the address are dropped because they say little about an aligned
        // object. Two types may share a slot: the later one overwrites it, and the map still has
        // the answer for the other.
        CanvasSlot& slot =
            canvasSlots_[(reinterpret_cast<uintptr_t>(type) >> 4) % canvasSlots_.size()];
        if (slot.type != type) {
            auto it = canvasTypes_.find(type);
            if (it == canvasTypes_.end())
                it = canvasTypes_.emplace(type, dynamic_cast<Canvas*>(c) != nullptr).first;
            slot = {type, it->second};
        }
        if (slot.canvas) return static_cast<Canvas*>(c);
    }
    return nullptr;
}

// Stops at the first canvas on each branch. Canvases nested below it are left to node(), which
// draws them in place within their parent's tree, and a disabled canvas hides its whole subtree
// because the search doesn't go past it.
void UiPass::findCanvases(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    if (Canvas* canvas = canvasOf(go)) {
        if (canvas->enabled()) canvases_.push_back(go);
        return;
    }
    Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i) findCanvases(t->child(i)->gameObject());
}

void UiPass::record(DrawList& list, const ViewMapping& view) {
    list_ = &list;
    view_ = &view;
    canvases_.clear();
    Engine& e = engine();
    for (GameObject* root : e.rootList(e.activeScene())) findCanvases(root);
    // When the persistent scene is itself the active one it has been searched already, and a
    // second search would draw its canvases twice.
    if (e.activeScene() != kPersistentScene)
        for (GameObject* root : e.rootList(kPersistentScene)) findCanvases(root);
    // The sort must be stable: canvases with equal sortingOrder keep the order in which they were
    // collected.
    std::stable_sort(canvases_.begin(), canvases_.end(), [](GameObject* a, GameObject* b) {
        return a->getComponent<Canvas>()->sortingOrder() <
               b->getComponent<Canvas>()->sortingOrder();
    });
    State start;
    start.clip = list.full();
    for (GameObject* go : canvases_) node(go, start, true);
    // The walk leaves the clip of the last graphic behind, so it is opened again for whatever is
    // recorded next.
    list.setClip(list.full());
    list_ = nullptr;
    view_ = nullptr;
}

UiPass::Box UiPass::boxOf(const RectTransform& rt, const State& state) const {
    Rect r = rt.worldRect();
    // Output y runs downwards while canvas y runs upwards, so the rectangle's corners change
    // places vertically; min and max put them back in order.
    Vec2 a = view_->fromCanvas(r.min()), b = view_->fromCanvas(r.max());
    Box box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (state.scale != 1) {
        // The press shrink is applied in output pixels: with scale 0.95 about 100, an edge at 60
        // moves to 62.
        auto at = [&](float v, float c) { return c + (v - c) * state.scale; };
        box = {at(box.x0, state.centre.x), at(box.y0, state.centre.y), at(box.x1, state.centre.x),
               at(box.y1, state.centre.y)};
    }
    return box;
}

// Grey pulls each channel 80% of the way to the luminance and then darkens it to 80%: pure red (1,
// 0, 0) has luminance 0.3 and becomes (0.352, 0.192, 0.192). The press shade multiplies
// afterwards, and alpha stays as it was.
Color UiPass::colorOf(Color c, const State& state) const {
    if (state.grey) {
        float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        c = {(c.r + (l - c.r) * 0.8f) * 0.8f, (c.g + (l - c.g) * 0.8f) * 0.8f,
             (c.b + (l - c.b) * 0.8f) * 0.8f, c.a};
    }
    return {c.r * state.shade, c.g * state.shade, c.b * state.shade, c.a};
}

void UiPass::node(GameObject* go, State state, bool canvasRoot) {
    if (!go->activeInHierarchy()) return;
    // Root canvases were checked when they were collected; a disabled nested canvas takes its
    // subtree with it here.
    if (!canvasRoot)
        if (auto* canvas = go->getComponent<Canvas>(); canvas && !canvas->enabled()) return;
    auto* rt = go->getComponent<RectTransform>();

    if (auto* button = go->getComponent<Button>(); button && button->enabled() && rt) {
        if (!button->interactable()) {
            state.grey = true;
        } else if (button->isPressed()) {
            // Shrink about the button's centre as already placed, on top of outer presses.
            Box b = boxOf(*rt, state);
            Vec2 c{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f};
            // p -> centre + (p - centre) * scale, composed with c + (q - c) * k.
            float k = kPressedScale, s = state.scale * k;
            // Two shrinks in a row are one shrink by s about another fixed point, and offset / (1
            // - s) is that point. With an outer press of 0.95 about 100 and a button centre at
            // 200, offset is 4.75 + 10 = 14.75, s is 0.9025 and the new centre is about 151.3. For
            // a first press the outer term is zero and the centre is c itself.
            Vec2 offset = state.centre * (1 - state.scale) * k + c * (1 - k);
            state.centre = s < 1 ? offset / (1 - s) : c;
            state.scale = s;
            state.shade *= kPressedShade;
        }
    }

    Mask* mask = nullptr;
    // With several enabled masks on one object the last one counts.
    for (Mask* m : go->getComponents<Mask>())
        if (m->enabled()) mask = m;

    if (rt) {
        Box box = boxOf(*rt, state);
        for (const auto& owned : go->components()) {
            if (!owned->enabled()) continue;
            if (auto* image = dynamic_cast<const Image*>(owned.get())) {
                // A mask that hides its graphic suppresses the images on its own object only;
                // texts there and the children are still drawn.
                if (!mask || mask->showMaskGraphic()) drawImage(*image, box, state);
            } else if (auto* text = dynamic_cast<const Text*>(owned.get())) {
                drawText(*text, box, state);
            }
        }
        if (mask) {
            // The whole output stands in when the mask has no parent, or a parent without a
            // RectTransform.
            Box under{0, 0, static_cast<float>(list_->width()),
                      static_cast<float>(list_->height())};
            if (Transform* parent = go->transform()->parent()) {
                GameObject* p = parent->gameObject();
                auto* canvas = p->getComponent<Canvas>();
                auto* prt = p->getComponent<RectTransform>();
                // A root canvas stands for the whole screen; other parents for their rectangle.
                if (prt && !(canvas && canvas->isRootCanvas())) under = boxOf(*prt, state);
            }
            state.masked = true;
            state.hole = pixels(box.x0, box.y0, box.x1, box.y1);
            // This must come before the clip is narrowed below: the area round the hole is bounded
            // by the clip outside the mask, and the narrowed clip would leave nothing of it.
            state.underMask = pixels(under.x0, under.y0, under.x1, under.y1).intersect(state.clip);
            // Kept unclipped, so that a picture stretched over the parent isn't squeezed into its
            // visible part.
            state.underMaskBox = under;
            state.clip = state.clip.intersect(state.hole);
        }
    }
    Transform* t = go->transform();
    for (size_t i = 0; i < t->childCount(); ++i) node(t->child(i)->gameObject(), state, false);
}

void UiPass::drawImage(const Image& image, const Box& box, const State& state) {
    Color color = colorOf(image.color(), state);
    std::shared_ptr<Material> mat = image.materialForRendering();
    if (mat)
        color = {color.r * mat->color.r, color.g * mat->color.g, color.b * mat->color.b,
                 color.a * mat->color.a};
    if (color.a <= 0) return;
    if (mat && mat->stencil == StencilCompare::NotEqual && state.masked) {
        // Everywhere under the mask's parent except the mask itself: four bands round the hole.
        const IRect& o = state.underMask;
        const IRect& h = state.hole;
        int top = std::max(o.y0, h.y0), bottom = std::min(o.y1, h.y1);
        // The upper and lower bands take the full width, the side bands only the rows between
        // them, so no pixel is covered twice and a translucent colour stays even. For an area of 0
        // to 100 both ways and a hole of x 40 to 60, y 30 to 50, the bands are rows 0 to 30, rows
        // 50 to 100, and in rows 30 to 50 the columns 0 to 40 and 60 to 100.
        const IRect bands[4] = {{o.x0, o.y0, o.x1, std::min(h.y0, o.y1)},
                                {o.x0, std::max(h.y1, o.y0), o.x1, o.y1},
                                {o.x0, top, std::min(h.x0, o.x1), bottom},
                                {std::max(h.x1, o.x0), top, o.x1, bottom}};
        for (const IRect& band : bands) {
            IRect b = band.intersect(o);
            if (b.empty()) continue;
            list_->setClip(b);
            // Each band draws the same full rectangle and only the clip differs, so the picture
            // runs on unbroken from band to band.
            drawPicture(image, state.underMaskBox, color);
        }
        list_->setClip(state.clip);
        return;
    }
    list_->setClip(state.clip);
    drawPicture(image, box, color);
}

void UiPass::drawPicture(const Image& image, const Box& given, Color color) {
    const std::string& sprite = image.sprite();
    const art::Painter* painter = art::findPainter(ArtKind::Sprite, sprite);
    if (!painter) return;
    Box b = given;
    if (painter->hints.reachesOverBars) {
        // Over the whole reference screen, it covers the bars beside it too.
        Vec2 lo = view_->fromCanvas({0, 0}), hi = view_->fromCanvas(Canvas::referenceSize());
        // One pixel of tolerance absorbs rounding in the mapping.
        if (b.x0 <= std::min(lo.x, hi.x) + 1 && b.x1 >= std::max(lo.x, hi.x) - 1 &&
            b.y0 <= std::min(lo.y, hi.y) + 1 && b.y1 >= std::max(lo.y, hi.y) - 1)
            b = {0, 0, static_cast<float>(list_->width()), static_cast<float>(list_->height())};
    }
    float w = b.x1 - b.x0, h = b.y1 - b.y0;
    if (w < 0.5f || h < 0.5f) return;
    float fill = image.fillAmount();
    // A practically full image takes the plain path, so the pie below always has a gap left.
    FillMethod method = fill >= 0.9999f ? FillMethod::None : image.fillMethod();
    if (method != FillMethod::None && fill <= 0) return;

    std::shared_ptr<const PixelImage> picture;
    // A painted picture gets a whole size and position, so its pixels land one to one on output
    // pixels; a plain fill keeps the exact box.
    float x0 = std::round(b.x0), y0 = std::round(b.y0);
    int iw = std::max(1, static_cast<int>(std::lround(w)));
    int ih = std::max(1, static_cast<int>(std::lround(h)));
    if (painter->paint) picture = art_.get(ArtKind::Sprite, sprite, iw, ih, color);
    float fw = static_cast<float>(iw), fh = static_cast<float>(ih);
    // The colour has gone into art_.get() already, so the picture is drawn with white and only the
    // alpha.
    Color fade = Color::white().withAlpha(color.a);

    switch (method) {
        case FillMethod::None:
            if (picture) {
                list_->blit(picture, x0, y0, x0 + fw, y0 + fh, fade);
            } else {
                list_->fill(b.x0, b.y0, b.x1, b.y1, color);
            }
            return;
        case FillMethod::Horizontal:
            if (picture) {
                // The picture is cut, not squeezed: at 200 pixels wide and a fill of 0.25, columns
                // 0 to 50 are shown.
                list_->blitPart(picture, 0, 0, fw * fill, fh, x0, y0, x0 + fw * fill, y0 + fh,
                                fade);
            } else {
                list_->fill(b.x0, b.y0, b.x0 + w * fill, b.y1, color);
            }
            return;
        case FillMethod::Vertical:
            if (picture) {
                // Picture rows run downwards, so the bottom part starts at fh - ph: row 70 for a
                // height of 100 and a fill of 0.3.
                float ph = fh * fill;
                list_->blitPart(picture, 0, fh - ph, fw, fh, x0, y0 + fh - ph, x0 + fw, y0 + fh,
                                fade);
            } else {
                list_->fill(b.x0, b.y1 - h * fill, b.x1, b.y1, color);
            }
            return;
        case FillMethod::Radial360:
            break;
    }

    // A pie from the top, clockwise: a fan of triangles out to the rectangle's edge.
    float left = picture ? x0 : b.x0, top = picture ? y0 : b.y0;
    float hw = (picture ? fw : w) * 0.5f, hh = (picture ? fh : h) * 0.5f;
    Vec2 centre{left + hw, top + hh};
    // With y running down, -90 degrees points up and growing angles turn clockwise.
    const float start = -kPi * 0.5f, end = start + 2 * kPi * fill;
    // Holds at most 37 steps, 4 corners and the end, 42 in all; more steps need a larger array.
    float angles[48];
    int n = 0;
    const int steps = 36;
    for (int i = 0; i <= steps; ++i) {
        float a = start + 2 * kPi * static_cast<float>(i) / steps;
        if (a >= end) break;
        angles[n++] = a;
    }
    // The rectangle's corners, where the edge turns.
    for (float cy : {-hh, hh}) {
        for (float cx : {-hw, hw}) {
            // For a square, atan2 gives the top left corner -135 degrees, before the start at -90;
            // a full turn makes it 225, so it comes last in the sweep.
            float a = std::atan2(cy, cx);
            while (a < start) a += 2 * kPi;
            if (a > start && a < end) angles[n++] = a;
        }
    }
    angles[n++] = end;
    // The corners were appended after the steps, and the triangles join neighbouring angles.
    // Without a corner among them, a triangle would cut straight across it.
    std::sort(angles, angles + n);
    auto edge = [&](float a) {
        float c = std::cos(a), s = std::sin(a);
        // The ray ends at whichever side it meets first. With hw 50 and hh 20, a ray at 45 degrees
        // has t = min(70.7, 28.3) and ends at (20, 20) from the centre. The 1e30 stands for a side
        // parallel to the ray.
        float t = std::min(std::fabs(c) > 1e-6f ? hw / std::fabs(c) : 1e30f,
                           std::fabs(s) > 1e-6f ? hh / std::fabs(s) : 1e30f);
        return centre + Vec2{c, s} * t;
    };
    Color vertexColor = picture ? fade : color;
    list_->beginTriangles();
    for (int i = 0; i + 1 < n; ++i) {
        Vec2 p = edge(angles[i]), q = edge(angles[i + 1]);
        // The last two arguments are the place in the picture in its own pixels, measured from its
        // top left corner, so the centre is (hw, hh).
        list_->vertex(centre.x, centre.y, vertexColor, hw, hh);
        list_->vertex(p.x, p.y, vertexColor, p.x - left, p.y - top);
        list_->vertex(q.x, q.y, vertexColor, q.x - left, q.y - top);
    }
    list_->endTriangles(picture);
}

void UiPass::drawText(const Text& text, const Box& box, const State& state) {
    Color color = colorOf(text.color(), state);
    if (color.a <= 0 || text.text().empty()) return;
    // Output pixels per unit of font size. The box is already shrunk by a press, so the glyphs
    // must take state.scale too: font size 40 at 1.5 pixels per unit, pressed, gives 57. fabs
    // keeps the size positive under a mirrored scale.
    float size = std::fabs(text.transform()->lossyScale().y) * view_->canvasPixels() * state.scale;
    TextStyle style;
    style.pixels = text.fontSize() * size;
    style.bold = text.bold();
    style.color = color;
    style.hAlign = text.hAlign();
    style.vAlign = text.vAlign();
    if (text.outlineWidth() > 0) {
        Color rim = colorOf(text.outlineColor(), state);
        // The rim's alpha is multiplied by the text's, so both fade out together.
        style.outline = rim.withAlpha(rim.a * color.a);
        style.outlinePixels = text.outlineWidth() * size;
    }
    list_->setClip(state.clip);
    TextBox tb{box.x0, box.y0, box.x1, box.y1};
    auto* animator = text.gameObject()->getComponent<TextAnimator>();
    if (animator && animator->enabled()) {
        // The characters come from the animator here; the Text supplies the style and box, and
        // nothing is drawn if its own string is empty.
        TextPainter::drawAnimated(*list_, text_, *animator, style, tb, size);
    } else {
        TextPainter::draw(*list_, text_, text.text(), style, tb);
    }
}

}  // namespace pb
