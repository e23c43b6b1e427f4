// The game's icon for the home screen: a ball of the game's look over a rope stretched between
// two pins, on the first board's violet-to-pink sky. Painted at the exact pixel size it is
// shown at, opaque to the edges.
#pragma once

#include "pb/render/PixelImage.h"

namespace icon {

enum class IconShape {
    Any,       // the picture fills the square
    Maskable,  // the ball and the rope keep inside the middle circle that every mask leaves
};

pb::PixelImage paintIcon(int size, IconShape shape);

}  // namespace icon
