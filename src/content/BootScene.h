// The boot scene: the settings holder and the advertisement manager, which live for the whole
// run, and the loader that hands over to the play scene.
#pragma once

namespace content {
void buildBootScene();
}
