// The boot scene: the settings holder, the advertisement manager and the analytics controller,
// which live for the whole run; the social SDK starter; and the loader that hands over to the
// play scene.
#pragma once

namespace content {
void buildBootScene();
}
