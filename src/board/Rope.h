// A rope between two handles: its line through the rigs, one straight collider from handle to
// handle, the too-long colour, the shake on a hit, the cloner look, and its saved pins.
#pragma once

#include <memory>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"
#include "pb/render/Material.h"

namespace pb {
class LineRenderer;
}

class Rope : public pb::Behaviour<Rope> {
public:
    int index = 0;
    bool isLoaded = false;
    bool isLoadEffected = false;
    std::vector<pb::Ref<pb::Transform>> handles;  // exactly two, direct children
    std::vector<pb::Ref<pb::Transform>> rigs;
    pb::Ref<pb::LineRenderer> lineRenderer;
    pb::Ref<pb::Transform> ropeCollider;  // a direct child tagged "RopeCollider"
    std::shared_ptr<pb::Material> normalMaterial, wrongMaterial, doubleMateial;
    float maxDistance = 4;
    bool isLong = false;
    float force = 1;
    bool isFistAfterReset = false;
    bool doubleRope = false;
    std::shared_ptr<pb::Material> lineMat;

    void Start() override;
    void Update() override;

    bool SetCheck() const;
    bool SetCheck(bool fromTouch);
    bool FirstSetCeck() const;
    void SetLine();
    void SetLineColor();
    void SetCollieder();
    void TurnOffColider();
    void SavePosition();
    void ResetMe();
    void SetMeDouble();
    void AddForce(pb::Vec3 pos, pb::Vec3 dir);
    void SetRigs();

private:
    void LoadPosition();
    void WaitFrameLoad();
};
