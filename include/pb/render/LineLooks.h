// How lines (line renderers) are stroked, by their material's texture name: a game registers
// its looks at start. A look is a few layers of the line laid one over the other, each a share
// of the line's width in a shade of its colour, and optionally chevrons that slide along it
// with the material's texture offset. The empty name is one layer of the colour; a name nobody
// registered logs once and draws nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pb::art {

struct LineLayer {
    float width = 1;    // a share of the line's width
    float darken = 1;   // the colour's red, green and blue times this
    float lighten = 0;  // then this far toward white
    float alpha = 1;    // the colour's alpha times this
};

struct LineChevrons {
    float spacing = 0;  // one every this many widths of the line (at least 6 pixels); 0: none
    float lighten = 0;  // their colour: the line's this far toward white
    float alpha = 1;    // the line's alpha times this
};

struct LineLook {
    std::vector<LineLayer> layers;
    LineChevrons chevrons;
};

// Registers (or replaces) the look of `name`. Register at start, before drawing.
void registerLineLook(std::string name, LineLook look);
// The look of `name`, or none for a name nobody registered (logged once per name).
const LineLook* findLineLook(std::string_view name);

}  // namespace pb::art
