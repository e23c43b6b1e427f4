// The game's scenes and templates, built in code.
#pragma once

namespace pb {
class Engine;
}

namespace content {

// Registers the execution order table, the pictures, the scenes and the resource component
// types.
void registerAll(pb::Engine& engine);
// The scene the game starts in.
inline constexpr const char* kBootScene = "Boot";

}  // namespace content
