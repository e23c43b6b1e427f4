/*
 * Holds the list of gradients and puts the requested one on a camera, which Awake() looks up on
 * the same object unless one was assigned.
 */
#include "effects/GradiantColorChanger.h"

#include <string>

#include "pb/core/GameObject.h"
#include "pb/core/Log.h"

void GradiantColorChanger::Awake() {
    if (!_gradient.get()) _gradient = gameObject()->getComponent<pb::Camera>();
}

void GradiantColorChanger::ChangeGradint(int index) {
    // With three gradients the indices 0 to 2 pass; an empty list refuses every index.
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) {
        pb::log::warn("background: gradient " + std::to_string(index) + " is not among the " +
                      std::to_string(colors.size()) + " gradients; the background stays");
        return;
    }
    pb::Camera* camera = _gradient.get();
    if (!camera) {
        pb::log::warn("background: no camera to draw the gradient on");
        return;
    }
    camera->setBackground(colors[static_cast<size_t>(index)]);
}
