#include "content/PlaySceneParts.h"
#include "flow/GameManager.h"
#include "offers/PopUpManager.h"
#include "platform/core/Engine.h"

namespace content {

void buildOffers(const PlaySceneContext& scene) {
    scene.managers->addComponent<PopUpManager>();
    (void)scene;
}

}  // namespace content
