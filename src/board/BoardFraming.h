// Frames the board on any screen shape: moves and zooms the main camera so that the play area
// (everything the level layout places, and the listed points such as the basket and the throw
// points) shows whole between the interface's top bar and its shop buttons, right of the side
// offers, and reframes whenever the screen changes size.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/core/Transform.h"
#include "pb/ui/Rect.h"
#include "pb/ui/RectTransform.h"

class SceneManagement;

class BoardFraming : public pb::Behaviour<BoardFraming> {
public:
    // The interface around the board: it shows above `shopButtons`, below `topBar` and right
    // of `sideColumn`, `gap` reference pixels clear of each and of the right edge.
    std::vector<pb::Ref<pb::RectTransform>> shopButtons;
    std::vector<pb::Ref<pb::RectTransform>> topBar;
    std::vector<pb::Ref<pb::RectTransform>> sideColumn;
    float gap = 10;

    // The play area: the positions of these objects and of everything under them, and of the
    // level layout that `scenes` built, with `margin` world units around them.
    std::vector<pb::Ref<pb::Transform>> playArea;
    pb::Ref<SceneManagement> scenes;
    float margin = 0.6f;
    // The board's middle line (world x) stands on the middle of the interface when the side
    // column leaves room for it.
    float middle = 0;

    void Start() override;
    void Update() override;

    // The play area on the board plane (z = 0), world units; known from the start on.
    const pb::Rect& playBounds() const { return bounds_; }
    // Where the interface leaves the board room, in screen pixels from the bottom-left corner.
    pb::Rect boardArea() const;

private:
    void frame();

    pb::Rect bounds_;
    int framedWidth_ = 0, framedHeight_ = 0;
};
