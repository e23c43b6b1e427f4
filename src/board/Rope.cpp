#include "board/Rope.h"

#include <cassert>
#include <string>

#include "balls/BallThrower.h"
#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "flow/ReferansHolder.h"
#include "flow/SavedKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Rigidbody.h"
#include "pb/render/LineRenderer.h"
#include "pb/services/Services.h"

namespace {

// A board shown without a thrower (a layout preview, a test) keeps no rope bookkeeping.
BallThrower* thrower() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->ballThrower.get() : nullptr;
}

Pins* pinList() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    return registry ? registry->pins.get() : nullptr;
}

Handle* handleOf(const pb::Ref<pb::Transform>& t) {
    pb::Transform* tr = t.get();
    return tr ? tr->gameObject()->getComponent<Handle>() : nullptr;
}

Pin* pinOf(const pb::Ref<pb::GameObject>& pin) {
    pb::GameObject* go = pin.get();
    return go ? go->getComponent<Pin>() : nullptr;
}

void setFull(const pb::Ref<pb::GameObject>& pin, bool full) {
    if (Pin* p = pinOf(pin)) p->isFull = full;
}

}  // namespace

void Rope::Start() {
    if (pb::LineRenderer* line = lineRenderer.get())
        line->setPositionCount(static_cast<int>(rigs.size()));
    if (SetCheck()) SetCollieder();
    if (BallThrower* t = thrower()) index = t->ropeTotalCount++;
    WaitFrameLoad();
    SavePosition();
    if (BallThrower* t = thrower()) t->ropes.emplace_back(gameObject());
}

void Rope::Update() {
    SetLine();
    if (doubleRope && lineMat) {
        float t = static_cast<float>(pb::engine().time().time());
        lineMat->mainTextureOffset = {0.5f * t, 0};
    }
}

bool Rope::SetCheck() const {
    for (const auto& h : handles) {
        Handle* handle = handleOf(h);
        if (!handle || !handle->firstSet) return false;
    }
    return true;
}

bool Rope::SetCheck(bool fromTouch) {
    bool set = SetCheck();
    if (set && fromTouch) isLoadEffected = true;
    return set;
}

bool Rope::FirstSetCeck() const {
    for (const auto& h : handles)
        if (Handle* handle = handleOf(h); handle && handle->firstSet) return true;
    return false;
}

void Rope::SetLine() {
    if (pb::LineRenderer* line = lineRenderer.get()) {
        for (size_t k = 0; k < rigs.size(); ++k)
            if (pb::Transform* rig = rigs[k].get())
                line->setPosition(static_cast<int>(k), rig->localPosition());
    }
    SetLineColor();
}

void Rope::SetLineColor() {
    if (!FirstSetCeck()) return;
    assert(handles.size() == 2 && "a rope has two handles");
    pb::Transform* a = handles.size() == 2 ? handles[0].get() : nullptr;
    pb::Transform* b = handles.size() == 2 ? handles[1].get() : nullptr;
    if (!a || !b) return;
    // Equal to the limit is still allowed.
    isLong = pb::distance(a->position(), b->position()) > maxDistance;
    if (pb::LineRenderer* line = lineRenderer.get())
        line->setMaterial(isLong ? wrongMaterial : normalMaterial);
}

void Rope::SetCollieder() {
    // The length check first: a rope that starts too long must not get a collider from a
    // check that has not run yet.
    SetLineColor();
    if (isLong) {
        TurnOffColider();
        return;
    }
    // While the infinite loop runs the balls keep to its ring; its end gives the ropes their
    // colliders back, a rope placed meanwhile included.
    if (const BallThrower* t = thrower(); t && t->isInfiniteLoop) {
        TurnOffColider();
        return;
    }
    assert(handles.size() == 2 && "a rope has two handles");
    pb::Transform* col = ropeCollider.get();
    pb::Transform* a = handles.size() == 2 ? handles[0].get() : nullptr;
    pb::Transform* b = handles.size() == 2 ? handles[1].get() : nullptr;
    if (!col || !a || !b) return;
    col->gameObject()->setActive(true);
    pb::Vec3 first = a->position(), second = b->position();
    // One straight piece from handle to handle, whatever the sag of the drawn line.
    col->setPosition((first + second) * 0.5f);
    col->lookAt(first);
    pb::Vec3 s = col->localScale();
    col->setLocalScale({s.x, s.y, pb::distance(first, second)});
}

void Rope::TurnOffColider() {
    if (pb::Transform* col = ropeCollider.get()) col->gameObject()->setActive(false);
}

void Rope::SavePosition() {
    if (!SetCheck()) return;
    if (isLoaded) {
        // The position was just read from the store.
        isLoaded = false;
        return;
    }
    assert(handles.size() == 2 && "a rope has two handles");
    if (handles.size() != 2) return;
    Pin* first = pinOf(handleOf(handles[0])->currentPin);
    Pin* second = pinOf(handleOf(handles[1])->currentPin);
    assert(first && second && "a set handle stands on a pin");
    if (!first || !second) return;
    pb::PreferenceStore& store = pb::prefs();
    store.setInt(keys::rope(index), 1);
    store.setInt(keys::ropeHandle1(index), first->index);
    store.setInt(keys::ropeHandle2(index), second->index);
}

void Rope::WaitFrameLoad() {
    // Runs inside the start so that the save that follows sees the restored position.
    LoadPosition();
    if (SetCheck()) SetCollieder();
}

void Rope::LoadPosition() {
    pb::PreferenceStore& store = pb::prefs();
    if (store.getInt(keys::rope(index), 0) != 0) {
        int a = store.getInt(keys::ropeHandle1(index), 0);
        int b = store.getInt(keys::ropeHandle2(index), 0);
        Pins* list = pinList();
        pb::GameObject* p1 = list ? list->at(a) : nullptr;
        pb::GameObject* p2 = list ? list->at(b) : nullptr;
        Handle* h1 = handles.size() == 2 ? handleOf(handles[0]) : nullptr;
        Handle* h2 = handles.size() == 2 ? handleOf(handles[1]) : nullptr;
        assert(h1 && h2 && "a rope has two handles");
        if (!p1 || !p2 || !h1 || !h2) {
            // Saved data from another board layout, or damaged: the player places it anew (a
            // level without a board, which has said so, has no pins for any rope).
            if (list)
                pb::log::warn("Rope " + std::to_string(index) + ": saved pins " +
                              std::to_string(a) + " and " + std::to_string(b) +
                              " are not on this board; the rope stays unplaced");
            return;
        }
        isLoaded = true;
        for (Handle* h : {h1, h2}) setFull(h->currentPin, false);
        for (pb::GameObject* p : {p1, p2})
            if (Pin* pin = p->getComponent<Pin>()) pin->isFull = true;
        handles[0].get()->setPosition(p1->transform()->position());
        handles[1].get()->setPosition(p2->transform()->position());
        h1->firstSet = h2->firstSet = true;
        h1->currentPin = p1;
        h2->currentPin = p2;
        SetLine();
        SetCollieder();
        if (BallThrower* t = thrower()) ++t->loadedRopeCount;
        isLoadEffected = true;
    } else if (index == 0 && !isFistAfterReset) {
        // The board's starting rope stands on its pins from the start.
        if (BallThrower* t = thrower()) ++t->loadedRopeCount;
        isLoadEffected = true;
    }
}

void Rope::ResetMe() {
    if (gameObject()->destroyPending()) return;
    pb::PreferenceStore& store = pb::prefs();
    store.deleteKey(keys::rope(index));
    store.deleteKey(keys::ropeHandle1(index));
    store.deleteKey(keys::ropeHandle2(index));
    for (const auto& h : handles)
        if (Handle* handle = handleOf(h)) setFull(handle->currentPin, false);
    if (BallThrower* t = thrower()) {
        // Only a rope that was counted as set comes off the count; every rope is owed again.
        if (isLoadEffected) --t->loadedRopeCount;
        ++t->ropeCount;
    }
    pb::Destroy(gameObject());
}

void Rope::SetMeDouble() {
    doubleRope = true;
    normalMaterial = doubleMateial;
    lineMat = doubleMateial;
}

void Rope::AddForce(pb::Vec3 pos, pb::Vec3 dir) {
    for (const auto& r : rigs) {
        pb::Transform* rig = r.get();
        if (!rig) continue;
        if (auto* body = rig->gameObject()->getComponent<pb::Rigidbody>())
            body->addImpulse(-dir * force * (1 - pb::distance(rig->position(), pos)));
    }
}

void Rope::SetRigs() {
    if (handles.size() != 2 || !handles[0] || !handles[1] || rigs.size() < 3) return;
    pb::Vec3 first = handles[0].get()->position();
    pb::Vec3 second = handles[1].get()->position();
    float d = pb::distance(first, second);
    pb::Vec3 u = (second - first).normalized();
    float step = d / static_cast<float>(rigs.size() - 1);
    for (size_t k = 1; k + 1 < rigs.size(); ++k)
        if (pb::Transform* rig = rigs[k].get())
            rig->setPosition(first + u * (step * static_cast<float>(k)));
}
