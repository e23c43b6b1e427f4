// The level number, the level layout and reloads of the play scene.
#pragma once

#include <string>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class SceneManagement : public pb::Behaviour<SceneManagement> {
public:
    static constexpr const char* kPlayScene = "Game";

    pb::Ref<pb::GameObject> level;  // the instantiated layout of the current level

    // The level number N ("SceneSaved", 1 when absent; a stored value below 1 reads as 1).
    static int loadLastIndex();
    // Stores N + 1.
    static void save();
    // 4^(min(N, 10) - 1) for the current level number.
    static int levelMultiplier();
    // The same for level `n` (levels below 1 count as 1).
    static int levelMultiplier(int n);

    // The resource path of the layout for level `n` under `useNewLevels`, or empty when no
    // layout is built. Deterministic: no store access.
    static std::string layoutPath(int n, int useNewLevels, const struct LevelOptions& options);

    // The attribution token of a milestone level (2, 4, 6, 8, 10), or empty.
    static std::string milestoneToken(int level);

    void Awake() override;
    void LoadNextScene();
    void RestartScene();

    // The resource actually built this scene load ("LevelDataNew/Level7"), for the summary.
    static const std::string& builtLayout();
};
