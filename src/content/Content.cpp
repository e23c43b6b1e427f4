/*
 * Fills the engine's tables before a scene is built: execution order, pictures and layout types,
 * then templates and texts. The two scene builders are handed over as functions under their names
 * and are not called here.
 */
#include "content/Content.h"

#include "content/BootScene.h"
#include "content/ExecutionOrder.h"
#include "content/GameTexts.h"
#include "content/LayoutTypes.h"
#include "content/PlayScene.h"
#include "content/Templates.h"
#include "flow/SceneManagement.h"
#include "looks/Looks.h"
#include "pb/core/Engine.h"

namespace content {

void registerAll(pb::Engine& engine) {
    registerExecutionOrder();
    looks::registerAll();
    registerLayoutTypes();
    templates();
    addGameTexts(engine.texts());
    engine.registerScene(kBootScene, buildBootScene);
    engine.registerScene(SceneManagement::kPlayScene, buildPlayScene);
}

}  // namespace content
