/*
 * Each frame the pointer's state picks one action: grab on press, drag while held, drop on
 * release. A grab stores the handle, its rope and its starting place, which the later two steps
 * rely on. Every action finds its object with a ray under the pointer, with its own layer mask. A
 * drop either puts the handle on a free pin or returns it to its start, then refreshes the rope
 * and may report it to the ball thrower.
 */
#include "board/TouchManager.h"

#include <optional>

#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Rope.h"
#include "effects/SoundCues.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/Vibration.h"
#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/physics/Physics.h"
#include "pb/render/Camera.h"
#include "pb/ui/EventSystem.h"
#include "tutorial/TutorialManager.h"

namespace {

bool tutorialRunning() {
    GameManager* game = GameManager::instance.get();
    return game && game->isTutorial;
}

TutorialManager* tutorial() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->tutorialManager.get() : nullptr;
}

// Does nothing when the ref is empty, as for a handle that has no pin yet.
void setFull(const pb::Ref<pb::GameObject>& pin, bool full) {
    if (pb::GameObject* go = pin.get())
        if (Pin* p = go->getComponent<Pin>()) p->isFull = full;
}

// The ray from the main camera through the pointer. Its reach is counted from the board plane,
// which lies about as far from the camera as the reach itself: counted from the camera, only
// the middle of the board and nothing behind it would be in reach.
std::optional<pb::RaycastHit> castFromPointer(uint32_t mask) {
    pb::Engine& e = pb::engine();
    pb::Camera* cam = pb::Camera::main();
    if (!cam) return std::nullopt;
    pb::Vec2 pointer = e.input().mousePosition();
    pb::Ray ray = cam->screenPointToRay(pointer);
    float toBoard = 0;
    // Opposite signs mean the ray is heading towards the plane z = 0. From z = -10 with direction
    // z = 1, toBoard is 10 and the whole reach 30. Otherwise toBoard stays 0.
    if (ray.direction.z * ray.origin.z < 0) toBoard = -ray.origin.z / ray.direction.z;
    return e.physics().raycastFromScreen(pointer, mask, toBoard + TouchManager::kRayLength);
}

void moveOnBoard(pb::GameObject* handle, pb::Vec3 at) {
    handle->transform()->setPosition({at.x, at.y, 0});
}

}  // namespace

void TouchManager::Awake() {
    // The first manager to wake takes the registry slot; a later one leaves it alone.
    if (ReferansHolder* registry = ReferansHolder::instance.get();
        registry && !registry->touchManager)
        registry->touchManager = this;
}

void TouchManager::Update() {
    pb::Engine& e = pb::engine();
    pb::Input& input = e.input();
    if (input.touchCount() > 0) {
        const pb::Touch& first = input.getTouch(0);
        // A touch that begins over the UI must not also grab a handle behind it. Only the frame in
        // which it begins is skipped.
        if (first.phase == pb::TouchPhase::Began &&
            e.eventSystem().isPointerOverGameObject(first.fingerId))
            return;
    }
    if (input.getMouseButtonDown(0))
        HoldHandle();
    else if (input.getMouseButton(0))
        Drag();
    else if (input.getMouseButtonUp(0))
        ReleaseHandle();
}

void TouchManager::HoldHandle() {
    auto hit = castFromPointer(handleLayer);
    if (!hit) return;
    pb::GameObject* handleObject = hit->gameObject();
    if (!handleObject) return;
    if (tutorialRunning()) {
        TutorialManager* t = tutorial();
        // During the tutorial, only the handle it is asking for can be grabbed.
        if (!t || !t->targetHandle.refersTo(handleObject)) return;
    }
    pb::Transform* parent = handleObject->transform()->parent();
    Rope* rope = parent ? parent->gameObject()->getComponent<Rope>() : nullptr;
    Handle* handle = handleObject->getComponent<Handle>();
    if (!rope || !handle) return;  // something else on the handle layer

    Vibration::LightPulse();
    currentHandle = handleObject;
    currentRope = rope;
    // Kept so that a refused drop can put the handle back.
    currentHandlePos = handleObject->transform()->position();
    rope->TurnOffColider();
    // The handle's own pin is freed for the drag, so dropping back on it counts as an ordinary
    // placement.
    setFull(handle->currentPin, false);
}

void TouchManager::Drag() {
    pb::GameObject* handle = currentHandle.get();
    if (!handle) return;
    auto hit = castFromPointer(dragLayer);
    if (!hit) return;
    pb::GameObject* hitObject = hit->gameObject();
    if (!hitObject) return;
    if (hitObject->compareTag("Pin")) {
        // One pulse per arrival on a pin: the flag stays set while the pointer rests there and
        // clears over the ground.
        if (!dragVibration) {
            dragVibration = true;
            Vibration::LightPulse();
        }
        // Over a pin the handle snaps to its centre instead of following the pointer.
        moveOnBoard(handle, hitObject->transform()->position());
    } else if (hitObject->compareTag("Ground")) {
        moveOnBoard(handle, hit->point);
        dragVibration = false;
    }
}

void TouchManager::ReleaseHandle() {
    pb::GameObject* handleObject = currentHandle.get();
    Rope* rope = currentRope.get();
    // The handle or rope went away during the drag, so only the drag state is cleared.
    if (!handleObject || !rope) {
        currentHandle = nullptr;
        dragVibration = false;
        return;
    }
    Handle* handle = handleObject->getComponent<Handle>();
    Vibration::LightPulse();
    // Read before the drop can set firstSet, so it tells how the rope stood before this release.
    bool hadSetHandle = rope->FirstSetCeck();

    auto hit = castFromPointer(pinLayer);
    pb::GameObject* pinObject = hit ? hit->gameObject() : nullptr;
    Pin* pin = pinObject ? pinObject->getComponent<Pin>() : nullptr;
    bool accepted = pin != nullptr;
    if (accepted && tutorialRunning()) {
        TutorialManager* t = tutorial();
        accepted = t && t->targetPin.refersTo(pinObject);
    }
    if (accepted)
        if (TutorialManager* t = tutorial()) t->IncreaseStage();

    const bool placed = accepted && !pin->isFull;
    if (!placed) {
        handleObject->transform()->setPosition(currentHandlePos);
        // The pin was freed on the grab; the returned handle fills it again.
        setFull(handle->currentPin, true);
    } else {
        moveOnBoard(handleObject, pinObject->transform()->position());
        pin->isFull = true;
        handle->currentPin = pinObject;
        handle->firstSet = true;
        rope->SavePosition();
    }
    rope->SetLine();
    if (hadSetHandle) rope->SetCollieder();
    if (placed) SoundCues::Play(rope->isLong ? looks::Sound::RopeTooLong : looks::Sound::RopeSnap);

    // Taken before SetCheck(true) runs, so the thrower is told only about a rope that was not
    // already marked.
    bool wasCounted = rope->isLoadEffected;
    if (rope->SetCheck(true) && !wasCounted) {
        ReferansHolder* registry = ReferansHolder::instance.get();
        if (BallThrower* thrower = registry ? registry->ballThrower.get() : nullptr)
            thrower->IsSettedCurentRope(rope->gameObject());
    }
    currentHandle = nullptr;
    dragVibration = false;
}
