/*
 * Polls the input until a touch or Space removes the overlay. Touch is tested first, so a frame
 * with both still reports the level start.
 */
#include "effects/playButton.h"

#include "flow/SceneManagement.h"
#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/services/Services.h"

void playButton::Update() {
    if (gone_) return;
    pb::Input& input = pb::engine().input();
    if (input.touchCount() > 0) {
        gone_ = true;
        pb::levelAnalytics().levelStarted(SceneManagement::loadLastIndex());
        pb::Destroy(gameObject());
        return;
    }
    if (input.getKeyDown(pb::Key::Space)) {
        gone_ = true;
        pb::Destroy(gameObject());
    }
}
