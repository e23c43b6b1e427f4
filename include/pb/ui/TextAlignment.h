// Horizontal and vertical alignment of texts, on screen and in the world.
#pragma once

namespace pb {

enum class HAlign { Left, Center, Right };
// Midline centres the text's x-height on the rectangle's middle; Middle centres its line box.
enum class VAlign { Top, Middle, Midline, Bottom, Baseline };

}  // namespace pb
