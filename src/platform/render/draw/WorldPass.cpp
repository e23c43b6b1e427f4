#include "platform/render/draw/WorldPass.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "pb/core/Engine.h"
#include "pb/render/Art.h"
#include "pb/render/DrawList.h"
#include "pb/render/Glow.h"
#include "pb/render/LineLooks.h"
#include "pb/render/LineRenderer.h"
#include "pb/render/MeshRenderer.h"
#include "pb/render/ParticleSystem.h"
#include "pb/render/Pictures.h"
#include "pb/render/TextCache.h"
#include "pb/render/TextMesh.h"
#include "pb/render/TrailRenderer.h"
#include "platform/render/draw/TextPainter.h"
#include "platform/render/draw/ViewMapping.h"

namespace pb {

namespace {

// What a renderer without a material looks like.
const Material& defaultMaterial() {
    static const Material m = [] {
        Material d;
        d.name = "Default";
        d.color = {0.92f, 0.92f, 0.95f, 1};
        return d;
    }();
    return m;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color darker(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}
Color lighter(Color c, float t) {
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}
float frac(float v) {
    return v - std::floor(v);
}
int phaseOf(float scroll) {
    return static_cast<int>(std::floor(frac(scroll) * Art::kPhases)) % Art::kPhases;
}
float maxScale(Vec3 s) {
    return std::max(std::fabs(s.x), std::fabs(s.y));
}
bool outside(const DrawList& list, float x0, float y0, float x1, float y1) {
    return x1 < 0 || y1 < 0 || x0 > static_cast<float>(list.width()) ||
           y0 > static_cast<float>(list.height());
}
Vec2 lerp2(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}
Vec2 unit(Vec2 v) {
    float l = v.length();
    return l > 1e-5f ? v / l : Vec2{1, 0};
}
Vec2 catmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}
// std::llround, std::lround and std::round without a library call where the value is well
// inside the range (the fraction is exact there); the library beyond it.
int64_t roundHalfAway(double v) {
    if (!(std::fabs(v) < 1e15)) return std::llround(v);
    auto whole = static_cast<int64_t>(v);
    double f = v - static_cast<double>(whole);
    return whole + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
}
long roundHalfAway(float v) {
    if (!(std::fabs(v) < 1e9f)) return std::lround(v);
    auto whole = static_cast<long>(v);
    float f = v - static_cast<float>(whole);
    return whole + (f >= 0.5f ? 1 : 0) - (f <= -0.5f ? 1 : 0);
}
float roundedf(float v) {
    if (!(std::fabs(v) < 1e9f)) return std::round(v);
    return std::copysign(static_cast<float>(roundHalfAway(v)), v);
}
// A slot of the frame's shortcut tables (256 slots) for a hash whose low bits may be all
// alike (addresses of objects of one size): the top bits of a multiplicative mix.
size_t frameSlot(size_t hash) {
    return static_cast<size_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 56);
}
// What Vec2::length() takes the root of.
float squaredLength(Vec2 v) {
    return v.x * v.x + v.y * v.y;
}
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace

void WorldPass::add(Kind kind, Component* c, float depth, int order, int rank,
                    const Placement& where) {
    // Both keys compare as unsigned numbers: the distance with its sign bit turned over and
    // then inverted (far first); the sorting order with its sign bit turned over, the rank
    // (0 to 6) and the place in the walk below it.
    assert(rank >= 0 && rank < 8 && items_.size() < (size_t{1} << kPlaceBits));
    const int64_t thousandths = roundHalfAway(static_cast<double>(depth) * 1000.0);
    PaintKey key;
    key.far = ~(static_cast<uint64_t>(thousandths) ^ (uint64_t{1} << 63));
    key.then = (static_cast<uint64_t>(static_cast<uint32_t>(order) ^ 0x80000000u) << 32) |
               (static_cast<uint64_t>(rank) << kPlaceBits) | static_cast<uint64_t>(items_.size());
    keys_.push_back(key);
    items_.push_back({kind, c, where});
}

float WorldPass::lineDepth(const LineRenderer& line, const ViewMapping& view) {
    Transform* t = line.transform();
    Vec3 pos = t->position(), scl = t->lossyScale();
    Quat rot = t->rotation();
    float sum = 0;
    int seen = 0;
    for (const Vec3& p : line.positions()) {
        Vec3 w = line.useWorldSpace() ? p : pos + rot * scale(scl, p);
        Vec2 s;
        float d;
        if (view.project(w, s, d)) {
            sum += d;
            ++seen;
        }
    }
    return seen ? sum / static_cast<float>(seen) : -1.0f;
}

void WorldPass::collect(GameObject* root, const ViewMapping& view) {
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        GameObject* go = stack_.back();
        stack_.pop_back();
        if (!go->activeInHierarchy()) continue;
        Transform* t = go->transform();
        for (size_t i = t->childCount(); i-- > 0;) stack_.push_back(t->child(i)->gameObject());
        bool projected = false, visible = false;
        Placement here;
        float& depth = here.depth;
        auto depthHere = [&] {
            if (!projected) {
                projected = true;
                here.at = t->position();
                visible = view.project(here.at, here.screen, here.depth);
            }
            return visible;
        };
        for (const auto& owned : go->components()) {
            Component* c = owned.get();
            if (c == t || !c->enabled()) continue;
            switch (classify(*c)) {
                case Kind::Mesh: {
                    auto* mesh = static_cast<MeshRenderer*>(c);
                    bool flat =
                        mesh->shape() == MeshShape::Disc || mesh->shape() == MeshShape::Quad;
                    if (depthHere())
                        add(Kind::Mesh, c, depth, mesh->sortingOrder(), flat ? 0 : 4, here);
                    break;
                }
                case Kind::Trail:
                    if (depthHere()) add(Kind::Trail, c, depth, 0, 1, here);
                    break;
                case Kind::Line: {
                    float d = lineDepth(*static_cast<LineRenderer*>(c), view);
                    if (d > 0) add(Kind::Line, c, d, 0, 2, Placement{});
                    break;
                }
                case Kind::Glow:
                    if (depthHere()) add(Kind::Glow, c, depth, 0, 3, here);
                    break;
                case Kind::Particles:
                    if (static_cast<ParticleSystem*>(c)->isPlaying() && depthHere())
                        add(Kind::Particles, c, depth, 0, 5, here);
                    break;
                case Kind::Text:
                    if (depthHere()) add(Kind::Text, c, depth, 0, 6, here);
                    break;
                case Kind::None:
                    break;
            }
        }
    }
}

WorldPass::Kind WorldPass::classify(Component& c) {
    // One dynamic_cast chain per component type, remembered by its type: the walk meets
    // thousands of components a frame but only a few dozen types.
    const std::type_info* type = &typeid(c);
    KindSlot& slot = kindSlots_[(reinterpret_cast<uintptr_t>(type) >> 4) % kindSlots_.size()];
    if (slot.type == type) return slot.kind;
    if (auto it = kinds_.find(type); it != kinds_.end()) {
        slot = {type, it->second};
        return it->second;
    }
    Kind kind = Kind::None;
    if (dynamic_cast<MeshRenderer*>(&c)) {
        kind = Kind::Mesh;
    } else if (dynamic_cast<TrailRenderer*>(&c)) {
        kind = Kind::Trail;
    } else if (dynamic_cast<LineRenderer*>(&c)) {
        kind = Kind::Line;
    } else if (dynamic_cast<Glow*>(&c)) {
        kind = Kind::Glow;
    } else if (dynamic_cast<ParticleSystem*>(&c)) {
        kind = Kind::Particles;
    } else if (dynamic_cast<TextMesh*>(&c)) {
        kind = Kind::Text;
    }
    kinds_.emplace(type, kind);
    slot = {type, kind};
    return kind;
}

void WorldPass::record(DrawList& list, const ViewMapping& view) {
    if (!view.hasCamera) return;
    list_ = &list;
    view_ = &view;
    Engine& e = engine();
    time_ = e.time().time();
    items_.clear();
    keys_.clear();
    collectScene(e.activeScene(), view);
    if (e.activeScene() != kPersistentScene) collectScene(kPersistentScene, view);
    // The keys alone are sorted (the place in the walk, in the low bits, finds the item).
    std::sort(keys_.begin(), keys_.end(), [](const PaintKey& a, const PaintKey& b) {
        return a.far != b.far ? a.far < b.far : a.then < b.then;
    });
    for (const PaintKey& key : keys_) {
        const Item& item = items_[key.then & ((uint64_t{1} << kPlaceBits) - 1)];
        Component* c = item.component;
        switch (item.kind) {
            case Kind::Mesh:
                drawMesh(static_cast<MeshRenderer&>(*c), item.where);
                break;
            case Kind::Trail:
                drawTrail(static_cast<TrailRenderer&>(*c), item.where);
                break;
            case Kind::Line:
                drawLine(static_cast<LineRenderer&>(*c));
                break;
            case Kind::Glow:
                drawGlow(static_cast<Glow&>(*c), item.where);
                break;
            case Kind::Particles:
                drawParticles(static_cast<ParticleSystem&>(*c));
                break;
            case Kind::Text:
                drawText(static_cast<TextMesh&>(*c), item.where);
                break;
            case Kind::None:
                break;
        }
    }
    // The frame's shortcuts end with it: the next frame may bring changed or new materials
    // at the same addresses, and the art cache decides how long a picture lives.
    for (FrameSprite& f : frameSprites_) f.image.reset();
    for (FramePainter& f : framePainters_) f.painter = nullptr;
    list_ = nullptr;
    view_ = nullptr;
}

void WorldPass::collectScene(SceneId scene, const ViewMapping& view) {
    for (GameObject* root : engine().rootList(scene)) collect(root, view);
}

// --- meshes ----------------------------------------------------------------------------------

size_t WorldPass::MemoHash::operator()(const MemoKey& k) const {
    // Mixed in 64 bits, so that a 32-bit size_t (WebAssembly) hashes alike and shifts no
    // further than its width.
    uint64_t h = std::hash<const void*>()(k.material);
    h ^= (static_cast<uint64_t>(k.width) * 0x9e3779b1u) ^ (static_cast<uint64_t>(k.height) << 20) ^
         (static_cast<uint64_t>(k.phase) << 40) ^ (static_cast<uint64_t>(k.kind) << 56);
    return static_cast<size_t>(h ^ (h >> 32));
}

std::shared_ptr<const PixelImage> WorldPass::sprite(ArtKind kind, const Material& mat, int w, int h,
                                                    int phase) {
    // Within one frame nothing changes a material and none goes away: a picture found in
    // this frame is found again by address alone.
    static_assert(kFrameSlots == 256, "frameSlot() gives 8 bits");
    const MemoKey key{&mat, w, h, phase, kind};
    FrameSprite& seen = frameSprites_[frameSlot(MemoHash()(key))];
    if (seen.image && seen.key == key) return seen.image;
    // Most renderers share a few materials: remember their pictures by material, so a ball
    // costs a lookup by address rather than by name.
    if (memo_.size() > 4096) memo_.clear();
    Memo& m = memo_[MemoKey{&mat, w, h, phase, kind}];
    std::shared_ptr<const PixelImage> image = m.image.lock();
    if (!image || !(m.color == mat.color) || m.emission != mat.emission ||
        m.texture != mat.texture) {
        image = art_.get(kind, mat.texture, w, h, mat.color, phase, mat.emission);
        m.image = image;
        m.color = mat.color;
        m.emission = mat.emission;
        m.texture = mat.texture;
    }
    seen.key = key;
    seen.image = image;
    return image;
}

const art::Painter* WorldPass::painterOf(ArtKind kind, const Material& mat) {
    // Asked for every ball every frame: remember a painter found by material and its texture
    // (a name not found is asked again, in case it is registered later).
    FramePainter& seen = framePainters_[frameSlot(PainterHash()(PainterKey{&mat, kind}))];
    if (seen.painter && seen.material == &mat && seen.kind == kind) return seen.painter;
    if (painters_.size() > 4096) painters_.clear();
    PainterMemo& m = painters_[PainterKey{&mat, kind}];
    if (!m.painter || m.texture != mat.texture) {
        m.painter = art::findPainter(kind, mat.texture);
        m.texture = mat.texture;
    }
    seen = {&mat, kind, m.painter};
    return m.painter;
}

int WorldPass::phaseFor(const art::DrawHints& hints, const Material& mat) const {
    switch (hints.scroll) {
        case art::Scroll::None:
            break;
        case art::Scroll::WithTextureOffset:
            return phaseOf(mat.mainTextureOffset.x);
        case art::Scroll::WithTime:
            return static_cast<int>(std::fmod(time_ * static_cast<double>(hints.phasesPerSecond),
                                              static_cast<double>(Art::kPhases)));
    }
    return 0;
}

void WorldPass::drawMesh(MeshRenderer& mesh, const Placement& where) {
    const Material& mat = mesh.sharedMaterial() ? *mesh.sharedMaterial() : defaultMaterial();
    Transform* t = mesh.transform();
    const Vec3 pos = where.at, scl = t->lossyScale();
    const Vec2 c = where.screen;
    const float depth = where.depth;
    float ppu = view_->pixelsPerUnit(depth);
    Blend blend = mat.additive ? Blend::Additive : Blend::Normal;
    Color fade = Color::white().withAlpha(mat.color.a);

    switch (mesh.shape()) {
        case MeshShape::Sphere: {
            const art::Painter* painter = painterOf(ArtKind::Ball, mat);
            if (!painter) return;
            int size = std::max(1, static_cast<int>(roundHalfAway(maxScale(scl) * ppu)));
            float x0 = roundedf(c.x - static_cast<float>(size) * 0.5f);
            float y0 = roundedf(c.y - static_cast<float>(size) * 0.5f);
            float s = static_cast<float>(size);
            if (outside(*list_, x0, y0, x0 + s, y0 + s)) return;
            int phase = phaseFor(painter->hints, mat);
            list_->blit(sprite(ArtKind::Ball, mat, size, size, phase), x0, y0, x0 + s, y0 + s, fade,
                        blend);
            return;
        }
        case MeshShape::Disc: {
            const art::Painter* painter = painterOf(ArtKind::Disc, mat);
            if (!painter) return;
            const art::DrawHints& hints = painter->hints;
            float diameter = maxScale(scl) * ppu;
            int size = std::max(1, static_cast<int>(roundHalfAway(diameter * hints.padding)));
            float x0 = roundedf(c.x - static_cast<float>(size) * 0.5f);
            float y0 = roundedf(c.y - static_cast<float>(size) * 0.5f);
            float s = static_cast<float>(size);
            if (outside(*list_, x0, y0, x0 + s, y0 + s)) return;
            int phase = phaseFor(hints, mat);
            const int painted = std::min(size, kLargestDisc);
            auto picture = sprite(ArtKind::Disc, mat, painted, painted, phase);
            if (hints.turnsPerSecond != 0 && picture) {
                const double turn =
                    std::fmod(time_ * static_cast<double>(hints.turnsPerSecond), 1.0);
                const float a = static_cast<float>(turn * 2.0 * static_cast<double>(kPi));
                // The square's corners turned about its centre (screen rows run down, so a
                // growing angle turns clockwise).
                const float half = s * 0.5f, cx = x0 + half, cy = y0 + half;
                const float ca = std::cos(a) * half, sa = std::sin(a) * half;
                auto corner = [&](float u, float v) {
                    return Vec2{cx + ca * u - sa * v, cy + sa * u + ca * v};
                };
                const Vec2 q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
                const float ps = static_cast<float>(painted);
                list_->beginTriangles();
                list_->vertex(q[0].x, q[0].y, fade, 0, 0);
                list_->vertex(q[1].x, q[1].y, fade, ps, 0);
                list_->vertex(q[2].x, q[2].y, fade, ps, ps);
                list_->vertex(q[0].x, q[0].y, fade, 0, 0);
                list_->vertex(q[2].x, q[2].y, fade, ps, ps);
                list_->vertex(q[3].x, q[3].y, fade, 0, ps);
                list_->endTriangles(picture, blend, true);
            } else {
                list_->blit(std::move(picture), x0, y0, x0 + s, y0 + s, fade, blend);
            }
            if (const auto& mark = hints.rimMark) {
                // The mark turns with the object about the view axis.
                float a = t->rotation().planarAngleDegrees() * kDeg2Rad;
                Vec2 at = c + Vec2{std::cos(a), -std::sin(a)} * (diameter * 0.5f * mark->at);
                float r = std::max(1.0f, diameter * 0.5f * mark->radius);
                list_->circle(at, r + std::max(1.0f, diameter * mark->outline),
                              mark->outlineColor.withAlpha(mark->outlineColor.a * mat.color.a));
                list_->circle(at, r, mark->color.withAlpha(mark->color.a * mat.color.a));
            }
            return;
        }
        case MeshShape::Capsule: {
            Quat rot = t->rotation();
            Vec2 a, b;
            float da, db;
            if (!view_->project(pos + rot * Vec3{0, 0.5f * scl.y, 0}, a, da) ||
                !view_->project(pos + rot * Vec3{0, -0.5f * scl.y, 0}, b, db))
                return;
            float r = 0.5f * std::max(std::fabs(scl.x), std::fabs(scl.z)) * ppu;
            Color base = mat.color;
            list_->capsule(a, b, r, darker(base, 0.7f), blend);
            list_->capsule(a, b, r * 0.86f, base, blend);
            Vec2 shift{-r * 0.3f, -r * 0.2f};
            list_->capsule(a + shift, b + shift, r * 0.28f,
                           lighter(base, 0.4f).withAlpha(base.a * 0.7f), blend);
            return;
        }
        case MeshShape::Cube:
        case MeshShape::Quad:
        case MeshShape::Cylinder:
            break;
    }

    // Boxes: the face turned most toward the camera, projected corner by corner.
    Quat rot = t->rotation();
    Vec3 half =
        mesh.shape() == MeshShape::Cylinder ? Vec3{0.5f, 1.0f, 0.5f} : Vec3{0.5f, 0.5f, 0.5f};
    int axis = 2;
    float sign = -1;
    if (mesh.shape() != MeshShape::Quad) {
        Vec3 viewDir = view_->cameraInverse.inverse() * Vec3::forward();
        float best = 2;
        for (int a = 0; a < 3; ++a) {
            for (float s : {-1.0f, 1.0f}) {
                Vec3 n = a == 0 ? Vec3{s, 0, 0} : (a == 1 ? Vec3{0, s, 0} : Vec3{0, 0, s});
                float facing = dot(rot * n, viewDir);
                if (facing < best - 1e-4f) {
                    best = facing;
                    axis = a;
                    sign = s;
                }
            }
        }
    }
    float depthOffset = mesh.shape() == MeshShape::Quad ? 0.0f : 1.0f;
    // The face's own two axes: across and up as it faces the camera.
    int ua = axis == 0 ? 2 : 0, va = axis == 1 ? 2 : 1;
    auto corner = [&](float u, float v) {
        float h[3] = {half.x, half.y, half.z};
        float l[3] = {0, 0, 0};
        l[axis] = sign * h[axis] * depthOffset;
        l[ua] = u * h[ua];
        l[va] = v * h[va];
        return pos + rot * scale(scl, Vec3{l[0], l[1], l[2]});
    };
    Vec2 q[4];
    const float us[4] = {-1, 1, 1, -1}, vs[4] = {1, 1, -1, -1};
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int i = 0; i < 4; ++i) {
        float d;
        if (!view_->project(corner(us[i], vs[i]), q[i], d)) return;
        minX = std::min(minX, q[i].x);
        minY = std::min(minY, q[i].y);
        maxX = std::max(maxX, q[i].x);
        maxY = std::max(maxY, q[i].y);
    }
    if (outside(*list_, minX, minY, maxX, maxY)) return;
    Vec2 e1 = q[1] - q[0], e2 = q[3] - q[0];
    float w = e1.length(), h = e2.length();
    if (w < 0.5f || h < 0.5f) return;
    int iw = std::max(1, static_cast<int>(roundHalfAway(w)));
    int ih = std::max(1, static_cast<int>(roundHalfAway(h)));
    auto img = sprite(ArtKind::Block, mat, iw, ih, 0);
    if (!img) return;
    if (std::fabs(e1.y) < 0.35f && std::fabs(e2.x) < 0.35f) {
        float x0 = roundedf(minX), y0 = roundedf(minY);
        list_->blit(img, x0, y0, x0 + static_cast<float>(iw), y0 + static_cast<float>(ih), fade,
                    blend);
        return;
    }
    float fw = static_cast<float>(iw), fh = static_cast<float>(ih);
    list_->beginTriangles();
    list_->vertex(q[0].x, q[0].y, fade, 0, 0);
    list_->vertex(q[1].x, q[1].y, fade, fw, 0);
    list_->vertex(q[2].x, q[2].y, fade, fw, fh);
    list_->vertex(q[0].x, q[0].y, fade, 0, 0);
    list_->vertex(q[2].x, q[2].y, fade, fw, fh);
    list_->vertex(q[3].x, q[3].y, fade, 0, fh);
    list_->endTriangles(img, blend, true);
}

// --- lines and trails --------------------------------------------------------------------------

void WorldPass::drawLine(LineRenderer& line) {
    const auto& pts = line.positions();
    size_t n = pts.size();
    if (n < 2) return;
    Transform* t = line.transform();
    Vec3 pos = t->position(), scl = t->lossyScale();
    Quat rot = t->rotation();
    points_.clear();
    widths_.clear();
    for (size_t i = 0; i < n; ++i) {
        Vec3 w = line.useWorldSpace() ? pts[i] : pos + rot * scale(scl, pts[i]);
        Vec2 s;
        float d;
        if (!view_->project(w, s, d)) continue;
        float k = static_cast<float>(i) / static_cast<float>(n - 1);
        float width = line.startWidth() + (line.endWidth() - line.startWidth()) * k;
        points_.push_back(s);
        widths_.push_back(std::max(0.0f, width) * view_->pixelsPerUnit(d));
    }
    if (points_.size() < 2) return;
    const Material* mat = line.material().get();
    Color color = times(mat ? mat->color : Color::white(), line.color());
    const art::LineLook* look = art::findLineLook(mat ? std::string_view(mat->texture) : "");
    if (!look) return;
    strokeLine(*look, color, mat ? mat->mainTextureOffset.x : 0.0f);
}

void WorldPass::strokeLine(const art::LineLook& look, Color color, float scroll) {
    // A smooth curve through the points: a few steps of a Catmull-Rom spline per segment.
    size_t n = points_.size();
    smooth_.clear();
    smoothWidths_.clear();
    smooth_.push_back(points_[0]);
    smoothWidths_.push_back(widths_[0]);
    for (size_t i = 0; i + 1 < n; ++i) {
        Vec2 p0 = points_[i > 0 ? i - 1 : 0], p1 = points_[i], p2 = points_[i + 1];
        Vec2 p3 = points_[i + 2 < n ? i + 2 : n - 1];
        int steps = std::clamp(static_cast<int>((p2 - p1).length() / 8.0f), 1, 12);
        for (int s = 1; s <= steps; ++s) {
            float k = static_cast<float>(s) / static_cast<float>(steps);
            smooth_.push_back(catmullRom(p0, p1, p2, p3, k));
            smoothWidths_.push_back(widths_[i] + (widths_[i + 1] - widths_[i]) * k);
        }
    }
    size_t m = smooth_.size();
    // One layer of the line: a solid strip with round ends, and round joins where the line
    // turns sharply (the smoothing leaves only gentle bends elsewhere).
    auto layer = [&](float widthFactor, Color c) {
        list_->beginStrip();
        for (size_t k = 0; k < m; ++k)
            list_->stripPoint(smooth_[k], std::max(0.5f, 0.5f * smoothWidths_[k] * widthFactor));
        list_->endStrip(c, StripStyle::Solid);
        for (size_t k = 0; k < m; ++k) {
            bool end = k == 0 || k + 1 == m;
            if (!end) {
                Vec2 in = unit(smooth_[k] - smooth_[k - 1]),
                     out = unit(smooth_[k + 1] - smooth_[k]);
                if (in.x * out.x + in.y * out.y > 0.87f) continue;  // under 30 degrees
            }
            list_->circle(smooth_[k], std::max(0.5f, 0.5f * smoothWidths_[k] * widthFactor), c);
        }
    };
    for (const art::LineLayer& l : look.layers)
        layer(l.width, lighter(darker(color, l.darken), l.lighten).withAlpha(color.a * l.alpha));
    const art::LineChevrons& chevrons = look.chevrons;
    if (chevrons.spacing <= 0) return;
    // Chevrons slide along the line with the texture offset, one every few widths.
    float total = 0, widthSum = 0;
    for (size_t k = 0; k + 1 < m; ++k) total += (smooth_[k + 1] - smooth_[k]).length();
    for (float w : smoothWidths_) widthSum += w;
    float width = widthSum / static_cast<float>(m);
    if (total <= 0 || width < 1) return;
    float period = std::max(6.0f, width * chevrons.spacing);
    float phase = frac(scroll);
    Color mark = lighter(color, chevrons.lighten).withAlpha(color.a * chevrons.alpha);
    size_t seg = 0;
    float segStart = 0;
    for (float at = (1 - phase) * period * 0.999f; at < total; at += period) {
        while (seg + 2 < m && segStart + (smooth_[seg + 1] - smooth_[seg]).length() < at) {
            segStart += (smooth_[seg + 1] - smooth_[seg]).length();
            ++seg;
        }
        Vec2 a = smooth_[seg], b = smooth_[seg + 1];
        float len = (b - a).length();
        float k = len > 0 ? std::clamp((at - segStart) / len, 0.0f, 1.0f) : 0.0f;
        Vec2 p = lerp2(a, b, k), dir = unit(b - a), nrm{-dir.y, dir.x};
        float w = smoothWidths_[seg];
        Vec2 tip = p - dir * (0.22f * w);
        Vec2 back = p + dir * (0.16f * w);
        list_->capsule(back + nrm * (0.3f * w), tip, std::max(0.6f, 0.085f * w), mark);
        list_->capsule(back - nrm * (0.3f * w), tip, std::max(0.6f, 0.085f * w), mark);
    }
}

void WorldPass::drawTrail(TrailRenderer& trail, const Placement& where) {
    const auto& pts = trail.points();
    if (pts.empty()) return;
    float life = trail.time() > 1e-4f ? trail.time() : 1.0f;
    const Material* mat = trail.material().get();
    Color color = times(mat ? mat->color : Color::white(), trail.color());
    if (color.a <= 0) return;
    // Where the points land decides which are kept; only those kept are given a width and an
    // opacity. The emitting object's own position comes last, as fresh as can be.
    const size_t recorded = pts.size();
    const size_t total = recorded + (trail.emitting() ? 1 : 0);
    spots_.resize(total);
    TrailSpot* spot = spots_.data();
    // A copy of the mapping, which the spots written below cannot alias: it stays in
    // registers rather than being read again for every point.
    const ViewMapping view = *view_;
    size_t n = 0;
    auto visit = [&](Vec3 world, size_t i) {
        Vec2 s;
        float d;
        if (!view.project(world, s, d)) return;
        spot[n++] = {s, d, static_cast<uint32_t>(i)};
    };
    const TrailPoint* recordedPoints = pts.data();
    for (size_t i = 0; i < recorded; ++i) visit(recordedPoints[i].position, i);
    if (total > recorded) spot[n++] = {where.screen, where.depth, static_cast<uint32_t>(recorded)};
    // Points closer than a few pixels add nothing to a soft streak but cost: the fresher of
    // two points on one spot gives the width and the opacity. (Squares compare as their
    // roots do: a root under 3 is a square under 9.)
    size_t kept = n > 0 ? 1 : 0;
    for (size_t i = 1; i < n; ++i) {
        if (squaredLength(spot[i].at - spot[kept - 1].at) < 9.0f) {
            spot[kept - 1].depth = spot[i].depth;
            spot[kept - 1].source = spot[i].source;
        } else {
            spot[kept++] = spot[i];
        }
    }
    n = kept;
    n = simplifyTrail(spot, n);
    if (n < 2) return;

    // A soft strip: full colour along the middle, clear at the edges, thinning and fading
    // toward the oldest point.
    strip_.resize(n);
    const float width = trail.width();
    for (size_t k = 0; k < n; ++k) {
        const TrailSpot& t = spot[k];
        float fresh = t.source < recorded
                          ? std::clamp(1.0f - static_cast<float>(time_ - pts[t.source].time) / life,
                                       0.0f, 1.0f)
                          : 1.0f;
        StripPoint& p = strip_[k];
        p.x = t.at.x;
        p.y = t.at.y;
        p.halfWidth = width * view.pixelsPerUnit(t.depth) * fresh * 0.5f;
        p.alpha = fresh;
    }
    list_->strip(strip_.data(), n, color);
}

size_t WorldPass::simplifyTrail(TrailSpot* spots, size_t n) {
    // Points on a nearly straight stretch add rows to draw but nothing to see: keep those
    // where the streak bends by more than half a pixel, and one every few dozen pixels.
    if (n < 3) return n;
    size_t kept = 1;
    for (size_t i = 1; i + 1 < n; ++i) {
        Vec2 a = spots[kept - 1].at, b = spots[i].at, c = spots[i + 1].at;
        Vec2 chord = c - a;
        float len = chord.length();
        if (len <= 40.0f) {
            // Off the chord by at most half a pixel: |cross| / len, rounded to a float, is at
            // most 0.5 exactly when |cross| <= len * (0.5 + 2^-25) (halfway to the next float
            // rounds down to 0.5), a product that is exact in double: no division needed.
            float cross = std::fabs(chord.x * (b.y - a.y) - chord.y * (b.x - a.x));
            if (!(len > 1e-4f) ||
                static_cast<double>(cross) <= static_cast<double>(len) * (0.5 + 0x1p-25))
                continue;
        }
        spots[kept] = spots[i];
        ++kept;
    }
    spots[kept] = spots[n - 1];
    return kept + 1;
}

// --- texts, bursts, glows ---------------------------------------------------------------------

void WorldPass::drawText(TextMesh& text, const Placement& where) {
    if (text.text().empty() || text.color().a <= 0) return;
    Transform* t = text.transform();
    const Vec2 p = where.screen;
    const float depth = where.depth;
    TextStyle style;
    style.pixels = text.fontSize() * std::fabs(t->lossyScale().y) * view_->pixelsPerUnit(depth);
    style.bold = text.bold();
    style.color = text.color();
    style.hAlign = text.hAlign();
    style.vAlign = text.vAlign();
    if (style.pixels < 1 || outside(*list_, p.x - style.pixels * 20, p.y - style.pixels * 4,
                                    p.x + style.pixels * 20, p.y + style.pixels * 4))
        return;
    TextPainter::draw(*list_, text_, text.text(), style, {p.x, p.y, p.x, p.y});
}

void WorldPass::drawParticles(ParticleSystem& ps) {
    float duration = ps.duration();
    if (duration <= 0) return;
    float elapsed = ps.elapsed();
    float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
    Vec3 origin = ps.transform()->position();
    Color color = ps.color();
    int count = std::min(ps.burstCount(), 512);
    uint32_t seed = hash32(ps.id().index * 7919u + static_cast<uint32_t>(ps.playCount()) * 104729u);
    // Out from the centre, slowing down, sinking a little, shrinking and fading.
    float travel = elapsed * (1 - 0.45f * t);
    float alpha = color.a * std::pow(1 - t, 1.5f);
    if (alpha <= 0.003f) return;
    for (int i = 0; i < count; ++i) {
        uint32_t h = hash32(seed + static_cast<uint32_t>(i) * 0x9e3779b9u);
        float angle = static_cast<float>(h & 0xFFFF) / 65536.0f * 2 * kPi;
        float speed =
            ps.startSpeed() * (0.55f + 0.45f * static_cast<float>((h >> 16) & 0xFF) / 255.0f);
        float size = ps.startSize() * (0.7f + 0.6f * static_cast<float>(h >> 24) / 255.0f);
        Vec3 w = origin + Vec3{std::cos(angle), std::sin(angle), 0} * (speed * travel) +
                 Vec3{0, -1.2f * elapsed * elapsed, 0};
        Vec2 s;
        float d;
        if (!view_->project(w, s, d)) continue;
        float r = std::max(0.6f, 0.5f * size * (1 - 0.5f * t) * view_->pixelsPerUnit(d));
        list_->circle(s, r, color.withAlpha(alpha));
    }
}

void WorldPass::drawGlow(Glow& glow, const Placement& where) {
    Color c = glow.color();
    float intensity = glow.intensity();
    if (c.a <= 0 || intensity <= 0) return;
    const Vec2 p = where.screen;
    const float depth = where.depth;
    float radius = glow.radius() * view_->pixelsPerUnit(depth);
    int size = static_cast<int>(roundHalfAway(radius * 2));
    if (size < 2) return;
    float s = static_cast<float>(size);
    float x0 = roundedf(p.x - s * 0.5f), y0 = roundedf(p.y - s * 0.5f);
    if (outside(*list_, x0, y0, x0 + s, y0 + s)) return;
    Color light{c.r * intensity, c.g * intensity, c.b * intensity, c.a};
    list_->blit(art_.get(ArtKind::Halo, "", size, size, Color::white()), x0, y0, x0 + s, y0 + s,
                light, Blend::Additive);
}

}  // namespace pb
