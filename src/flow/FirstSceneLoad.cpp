#include "flow/FirstSceneLoad.h"

#include "flow/SceneManagement.h"
#include "platform/core/Engine.h"

void FirstSceneLoad::Start() {
    pb::engine().loadScene(SceneManagement::kPlayScene);
}
