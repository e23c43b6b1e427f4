// Records the user interfaces of the active and persistent scenes, in the order the event
// system hits them: root canvases by sortingOrder (the active scene's first at equal orders,
// then the hierarchy), each tree parents before children, later siblings on top.
//
// Images draw their sprite (fill amount: horizontal from the left, vertical from the bottom,
// radial from the top clockwise), texts their text (a text animator's hops and an outline
// included). Pressed buttons look darker and slightly smaller, buttons that are not interactable
// grey. A mask clips what lies inside it to its rectangle; an image inside a mask whose material
// compares the stencil NotEqual is drawn over the mask's parent everywhere except the mask's
// rectangle (a darkening with a hole in it).
#pragma once

#include <array>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "pb/math/Vector.h"
#include "pb/render/DrawList.h"

namespace pb {

class Art;
class Canvas;
class TextCache;
class GameObject;
class Image;
class Text;
class RectTransform;
struct ViewMapping;

class UiPass {
public:
    UiPass(Art& art, TextCache& text) : art_(art), text_(text) {}
    void record(DrawList& list, const ViewMapping& view);

private:
    struct Box {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // output pixels, top-left origin
    };
    struct State {
        IRect clip;
        bool masked = false;
        IRect hole;        // the innermost mask's rectangle
        IRect underMask;   // what the mask's parent covers, within the clip outside the mask
        Box underMaskBox;  // the same as a rectangle to stretch a picture over
        float scale = 1;   // pressed buttons shrink about their centre
        Vec2 centre;
        float shade = 1;  // pressed buttons darken
        bool grey = false;
    };

    Canvas* canvasOf(GameObject* go);
    void findCanvases(GameObject* go);
    void node(GameObject* go, State state, bool canvasRoot);
    Box boxOf(const RectTransform& rt, const State& state) const;
    Color colorOf(Color c, const State& state) const;
    void drawImage(const Image& image, const Box& box, const State& state);
    void drawPicture(const Image& image, const Box& box, Color color);
    void drawText(const Text& text, const Box& box, const State& state);

    Art& art_;
    TextCache& text_;
    DrawList* list_ = nullptr;
    const ViewMapping* view_ = nullptr;
    std::vector<GameObject*> canvases_;
    std::unordered_map<const std::type_info*, bool> canvasTypes_;
    struct CanvasSlot {
        const std::type_info* type = nullptr;
        bool canvas = false;
    };
    std::array<CanvasSlot, 32> canvasSlots_{};
};

}  // namespace pb
