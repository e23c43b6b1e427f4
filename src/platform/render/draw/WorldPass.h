// Records the world of the active and persistent scenes as the main camera sees it: meshes,
// lines, trails, world texts, particle bursts and glows of active objects, enabled renderers
// only.
//
// Painter's order: far before near (distance along the view, to a thousandth of a unit); at
// one distance the lower sortingOrder first (mesh renderers; 0 for the others), then by kind
// so the board reads well: flat pieces (discs, quads), trails, lines, glows, solid meshes,
// particles, texts; then the order of the hierarchy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "pb/math/Vector.h"
#include "pb/render/Art.h"
#include "pb/render/DrawList.h"
#include "pb/render/Pictures.h"

namespace pb {

class TextCache;
struct Material;
class Component;
class GameObject;
class MeshRenderer;
class LineRenderer;
class TrailRenderer;
class TextMesh;
class ParticleSystem;
class Glow;
struct ViewMapping;
namespace art {
struct LineLook;
}

class WorldPass {
public:
    // Discs wider than this are painted at this width and drawn stretched: a ring that grows
    // past the screen in an animation then costs one picture of 4 MiB at most, painted once,
    // instead of a picture of tens of MiB painted in the middle of a frame.
    static constexpr int kLargestDisc = 1024;

    WorldPass(Art& art, TextCache& text) : art_(art), text_(text) {}
    void record(DrawList& list, const ViewMapping& view);

private:
    enum class Kind : uint8_t { Mesh, Trail, Line, Glow, Particles, Text, None };
    // Where the walk found an object: its world position, and where that lands (output
    // pixel, distance along the view). The drawing uses it rather than asking again.
    struct Placement {
        Vec3 at;
        Vec2 screen;
        float depth = 0;
    };
    // What to draw.
    struct Item {
        Kind kind = Kind::Mesh;
        Component* component = nullptr;
        Placement where;  // not for lines, which have no single place
    };
    // Where it goes in the painter's order: by `far`, then by `then`.
    static constexpr int kPlaceBits = 29;
    struct PaintKey {
        uint64_t far = 0;   // the distance in thousandths of a unit, far first
        uint64_t then = 0;  // sortingOrder, then rank, then the place in the walk (items_)
    };

    Kind classify(Component& c);
    void collectScene(int scene, const ViewMapping& view);
    void collect(GameObject* root, const ViewMapping& view);
    void add(Kind kind, Component* c, float depth, int order, int rank, const Placement& where);
    float lineDepth(const LineRenderer& line, const ViewMapping& view);

    std::shared_ptr<const PixelImage> sprite(ArtKind kind, const Material& mat, int w, int h,
                                             int phase);
    // The painter of the material's texture as `kind`, or none (nothing is drawn).
    const art::Painter* painterOf(ArtKind kind, const Material& mat);
    // The step of a scrolling look, as its hints say.
    int phaseFor(const art::DrawHints& hints, const Material& mat) const;
    void drawMesh(MeshRenderer& mesh, const Placement& where);
    void drawLine(LineRenderer& line);
    void drawTrail(TrailRenderer& trail, const Placement& where);
    // A point of a trail where it lands: output pixel, distance along the view, and which
    // point gives its width and opacity (the trail's own points, then its object's position).
    struct TrailSpot {
        Vec2 at;
        float depth = 0;
        uint32_t source = 0;
    };
    // Thins a trail's points in place; the number kept.
    static size_t simplifyTrail(TrailSpot* spots, size_t count);
    void drawText(TextMesh& text, const Placement& where);
    void drawParticles(ParticleSystem& ps);
    void drawGlow(Glow& glow, const Placement& where);
    // The line through points_ / widths_ (output pixels), smoothed, in `look`.
    void strokeLine(const art::LineLook& look, Color color, float scroll);

    Art& art_;
    TextCache& text_;
    DrawList* list_ = nullptr;
    const ViewMapping* view_ = nullptr;
    double time_ = 0;
    std::vector<Item> items_;
    std::vector<PaintKey> keys_;
    std::unordered_map<const std::type_info*, Kind> kinds_;
    // The last kinds found, by type: most lookups end here, without hashing.
    struct KindSlot {
        const std::type_info* type = nullptr;
        Kind kind = Kind::None;
    };
    std::array<KindSlot, 64> kindSlots_{};
    struct MemoKey {
        const Material* material = nullptr;
        int width = 0, height = 0, phase = 0;
        ArtKind kind = ArtKind::Ball;
        bool operator==(const MemoKey&) const = default;
    };
    struct MemoHash {
        size_t operator()(const MemoKey& k) const;
    };
    struct Memo {
        std::weak_ptr<const PixelImage> image;  // the art cache decides how long it lives
        Color color;
        float emission = 0;
        std::string texture;
    };
    std::unordered_map<MemoKey, Memo, MemoHash> memo_;
    struct PainterKey {
        const Material* material = nullptr;
        ArtKind kind = ArtKind::Ball;
        bool operator==(const PainterKey&) const = default;
    };
    struct PainterHash {
        size_t operator()(const PainterKey& k) const {
            return std::hash<const void*>()(k.material) ^ static_cast<size_t>(k.kind);
        }
    };
    struct PainterMemo {
        const art::Painter* painter = nullptr;
        std::string texture;
    };
    std::unordered_map<PainterKey, PainterMemo, PainterHash> painters_;
    // The pictures and painters found in the frame being recorded, by material address.
    static constexpr size_t kFrameSlots = 256;  // frameSlot() in the .cpp picks one
    struct FrameSprite {
        MemoKey key;
        std::shared_ptr<const PixelImage> image;
    };
    std::array<FrameSprite, kFrameSlots> frameSprites_{};
    struct FramePainter {
        const Material* material = nullptr;
        ArtKind kind = ArtKind::Ball;
        const art::Painter* painter = nullptr;
    };
    std::array<FramePainter, kFrameSlots> framePainters_{};
    std::vector<GameObject*> stack_;
    // Scratch for lines and trails, kept between frames.
    std::vector<Vec2> points_;
    std::vector<float> widths_;
    std::vector<TrailSpot> spots_;
    std::vector<StripPoint> strip_;
    std::vector<Vec2> smooth_;
    std::vector<float> smoothWidths_;
};

}  // namespace pb
