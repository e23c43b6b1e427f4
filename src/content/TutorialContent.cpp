#include "content/PlaySceneParts.h"
#include "flow/GameManager.h"
#include "platform/core/Engine.h"
#include "tutorial/TutorialManager.h"

namespace content {

void buildTutorial(const PlaySceneContext& scene) {
    pb::engine().createObject("TutorialManager")->addComponent<TutorialManager>();
    (void)scene;
}

}  // namespace content
