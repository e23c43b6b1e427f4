// The game's side of a scripted handle drag: where a rope's handle and a pin of the pin list
// stand right now.
#pragma once

#include "app/Script.h"

namespace app {

// Finds the rope by its `index` among the active ropes of the scene, its handle 1 or 2, and
// the pin at a position of ReferansHolder's pin list.
Script::HandleFinder gameHandleFinder();

}  // namespace app
