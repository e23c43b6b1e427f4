// The game's pictures, painted in code at the exact pixel size they are shown at, in one
// bright, casual style: shaded balls, studs, rings, blocks, rounded buttons and cards, icons,
// the reward pictures, the tutorial's hand, gift boxes and the balloon; and the looks of the
// ropes. `registerAll` gives each to the renderer by name, with how it is drawn.
#pragma once

namespace looks {

// Registers every picture and line look of the game (again: the same ones).
void registerAll();

}  // namespace looks
