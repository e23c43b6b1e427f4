#include "content/PlaySceneParts.h"

namespace content {

void buildEffects(const PlaySceneContext& scene) {
    (void)scene;
}

}  // namespace content
