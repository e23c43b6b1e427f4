// The gift boxes of a level. For now: registration only; boxes come with the offers.
#pragma once

#include "platform/core/Component.h"

class GiftManager : public pb::Behaviour<GiftManager> {
public:
    void Awake() override;
};
