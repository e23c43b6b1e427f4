#include <cstdio>

#include "content/Content.h"
#include "platform/core/Engine.h"

int main() {
    pb::Engine engine;
    content::registerAll(engine);
    engine.loadScene(content::kBootScene);
    engine.runFor(1.0);
    std::printf("{\"seconds\":%.3f}\n", engine.time().time());
    return 0;
}
