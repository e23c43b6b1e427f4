// Turns the primary pointer into grabs, drags and drops of rope handles.
#pragma once

#include <cstdint>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"

class Rope;

class TouchManager : public pb::Behaviour<TouchManager> {
public:
    pb::Ref<pb::GameObject> currentHandle;
    pb::Ref<Rope> currentRope;
    uint32_t handleLayer = 0;
    uint32_t dragLayer = 0;
    uint32_t pinLayer = 0;
    pb::Vec3 currentHandlePos;
    bool dragVibration = false;

    static constexpr float kRayLength = 20;

    void Awake() override;
    void Update() override;

private:
    void HoldHandle();
    void Drag();
    void ReleaseHandle();
};
