/*
 * Passes this object's gradient index to the gradient changer on the main camera, once at start.
 */
#include "effects/CameraBgSetter.h"

#include "effects/GradiantColorChanger.h"
#include "pb/core/GameObject.h"
#include "pb/core/Log.h"
#include "pb/render/Camera.h"

void CameraBgSetter::Start() {
    pb::Camera* camera = pb::Camera::main();
    GradiantColorChanger* changer =
        camera ? camera->gameObject()->getComponent<GradiantColorChanger>() : nullptr;
    // Covers both a missing camera and a camera without the component; either way the background
    // is left alone.
    if (!changer) {
        pb::log::warn(camera ? "background: the main camera has no gradient changer"
                             : "background: no main camera to set the gradient of");
        return;
    }
    changer->ChangeGradint(index);
}
