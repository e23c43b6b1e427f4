/*
 * Requests the play scene as soon as its object starts.
 */
#include "flow/FirstSceneLoad.h"

#include "flow/SceneManagement.h"
#include "pb/core/Engine.h"

void FirstSceneLoad::Start() {
    pb::engine().loadScene(SceneManagement::kPlayScene);
}
