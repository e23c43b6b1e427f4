// The play scene "Game": the board, its managers and the play screen's interface.
#pragma once

namespace content {

void buildPlayScene();

// Board geometry the layouts are designed against (world units, board plane z = 0).
inline constexpr float kBoardHalfWidth = 5.4f;
inline constexpr float kBoardTop = 8.0f;
inline constexpr float kBoardBottom = -8.0f;

}  // namespace content
