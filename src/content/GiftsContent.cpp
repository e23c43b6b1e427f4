#include "content/PlaySceneParts.h"
#include "flow/GameManager.h"
#include "offers/GiftManager.h"
#include "platform/core/Engine.h"

namespace content {

void buildGifts(const PlaySceneContext& scene) {
    pb::engine().createObject("GiftManager")->addComponent<GiftManager>();
    (void)scene;
}

}  // namespace content
