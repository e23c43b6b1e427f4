// What a player of the game's own (the bot, the soak's player) reads of the scene to decide:
// the buttons it could press, the side offers, the balloon, the ropes and their handles.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pb {
class Engine;
class GameObject;
}  // namespace pb
class BallonOffer;
class Handle;
class Rope;

namespace bot {

// Active in the hierarchy and not about to be destroyed.
bool live(const pb::GameObject* go);
// Whether an active, interactable button stands on an object of that name.
bool clickable(pb::Engine& engine, std::string_view name);
// The name of the first side offer button that can be pressed; empty when there is none.
std::string sideOffer(pb::Engine& engine);
// The balloon on the board, or null.
BallonOffer* balloon(pb::Engine& engine);
// The live ropes of the scene, in hierarchy order.
std::vector<Rope*> activeRopes(pb::Engine& engine);
// A rope's handle 0 or 1 while it is active, or null.
Handle* handleOf(const Rope& rope, size_t i);

}  // namespace bot
