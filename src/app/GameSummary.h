// The game's fields of the headless run summary: level, layout, money, earned, balls and
// ropesSet, next to the standard ones.
#pragma once

#include "app/SummaryFields.h"

namespace app {

// A field whose component is not in the scene (the play scene is not loaded) reads null.
void registerGameSummaryFields(SummaryFields& fields);

}  // namespace app
