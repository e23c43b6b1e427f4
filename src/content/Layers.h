// The physics layers of the board and which of them meet.
#pragma once

#include <cstdint>

namespace content::layers {

// Registered on first use; the same numbers for the life of the engine.
int ball();
int handle();
int pin();
int ground();
int rope();  // rope rigs: they swing but never touch anything

// Applies the collision matrix of the board: balls meet neither each other nor handles, pins,
// the ground or rope rigs; handles, pins and the ground are only for touch rays.
void applyCollisionMatrix();

uint32_t handleMask();
uint32_t dragMask();  // pins and the ground
uint32_t pinMask();

}  // namespace content::layers
