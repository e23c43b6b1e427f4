#include "content/Content.h"

#include "platform/core/Engine.h"
#include "platform/render/Camera.h"

namespace content {

void registerAll(pb::Engine& engine) {
    engine.registerScene(kBootScene, [&engine] {
        // The boot scene hands over to the play scene before its first frame.
        engine.loadScene("Game");
    });
    engine.registerScene("Game", [&engine] {
        pb::GameObject* cam = engine.createObject("Main Camera");
        cam->setTag("MainCamera");
        cam->transform()->setPosition({0, 0, -20});
        cam->addComponent<pb::Camera>();
    });
}

}  // namespace content
