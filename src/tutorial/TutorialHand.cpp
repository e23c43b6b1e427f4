#include "tutorial/TutorialHand.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pb/core/GameObject.h"
#include "pb/render/Animator.h"
#include "pb/render/Camera.h"
#include "pb/ui/RectTransform.h"
#include "tutorial/TutorialManager.h"

namespace {

float smoothstep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The hand floats this far in front of the board, over the ropes and balls.
constexpr float kWorldDepth = -1.5f;
// From the hand's centre to its fingertip, in the hand's own size.
constexpr float kFingerUp = 0.42f;
// Screen hand: where the icon sits above a button's centre, and how far the tap lifts.
constexpr float kIconAbove = 30;
constexpr float kTapDepth = 25;

}  // namespace

void TutorialHand::Update() {
    pb::Animator* a = anim.get();
    if (!a) return;
    PlayStateOfStage();
    int stage = a->GetInteger("Stage");
    if (stage == 0) stage = firstStage;
    float phase = a->normalizedTime() - std::floor(a->normalizedTime());
    if (tutorial.get())
        MoveInWorld(stage, phase);
    else
        MoveOnScreen(stage, phase);
}

void TutorialHand::PlayStateOfStage() {
    pb::Animator* a = anim.get();
    int stage = a->GetInteger("Stage");
    if (stage == 0) return;  // the default state is the first stage's
    std::string state = "Stage" + std::to_string(stage);
    if (a->currentState() != state && a->hasState(state)) a->Play(state);
}

void TutorialHand::MoveInWorld(int stage, float phase) {
    TutorialManager* t = tutorial.get();
    pb::GameObject* handle = nullptr;
    pb::GameObject* pin = nullptr;
    switch (stage) {
        case 1:
            handle = t->s1_targetHandle.get(), pin = t->s1_targetPin.get();
            break;
        case 2:
            handle = t->s2_targetHandle.get(), pin = t->s2_targetPin.get();
            break;
        case 3:
            handle = t->s3_targetHandle.get(), pin = t->s3_targetPin.get();
            break;
        default:
            break;
    }
    if (!handle || !pin) return;
    // Press on the handle, carry it to the pin, let go there.
    pb::Vec3 from = handle->transform()->position();
    pb::Vec3 to = pin->transform()->position();
    float travel = smoothstep(0.2f, 0.7f, phase);
    pb::Vec3 point = from + (to - from) * travel;
    float press =
        phase < 0.2f ? smoothstep(0.0f, 0.15f, phase) : 1 - smoothstep(0.7f, 0.85f, phase);

    pb::Transform* me = transform();
    float size = me->localScale().y;
    // Nearer the camera than the board, so pulled toward the view's axis to cover the same spot.
    pb::Vec3 tip{point.x, point.y, kWorldDepth};
    if (pb::Camera* cam = pb::Camera::main()) {
        pb::Vec3 eye = cam->transform()->position();
        float distance = point.z - eye.z;
        if (distance > 0) {
            float k = (kWorldDepth - eye.z) / distance;
            tip.x = eye.x + (point.x - eye.x) * k;
            tip.y = eye.y + (point.y - eye.y) * k;
        }
    }
    me->setPosition({tip.x, tip.y - size * (kFingerUp - 0.06f * press), tip.z});
}

void TutorialHand::MoveOnScreen(int stage, float phase) {
    int index = stage - firstStage;
    if (index < 0 || index >= static_cast<int>(buttons.size())) return;
    pb::RectTransform* button = buttons[static_cast<size_t>(index)].get();
    if (!button) return;
    pb::Rect r = button->worldRect();
    pb::Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // A tap on the button's icon, a little above its centre: down and back, twice a loop.
    float bob = 0.5f - 0.5f * std::cos(phase * 4 * 3.14159265f);
    float size = 1;
    if (pb::RectTransform* mine = gameObject()->getComponent<pb::RectTransform>())
        size = mine->sizeDelta().y;
    pb::Vec3 at{centre.x + size * 0.12f,
                centre.y + kIconAbove - size * kFingerUp - kTapDepth * (1 - bob), 0};
    transform()->setPosition(at);
}
