// The floating amount that rises from a ball when it earns.
#pragma once

#include <cstdint>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class TextMesh;
}

class EarnIndicator : public pb::Behaviour<EarnIndicator> {
public:
    int32_t value = 0;
    pb::Ref<pb::TextMesh> myTMP;
    pb::Color color3X{1, 0.84f, 0.1f, 1};

    static constexpr float kLife = 1.5f;

    void Start() override;
    void Set3xColor();
};
