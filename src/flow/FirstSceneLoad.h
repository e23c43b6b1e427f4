// The boot scene's loader: hands over to the play scene before the first frame.
#pragma once

#include "pb/core/Component.h"

class FirstSceneLoad : public pb::Behaviour<FirstSceneLoad> {
public:
    void Start() override;
};
