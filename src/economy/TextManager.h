// The level label: "Level " and the level number.
#pragma once

#include "pb/core/Component.h"

namespace pb {
class Text;
}

class TextManager : public pb::Behaviour<TextManager> {
public:
    pb::Ref<pb::Text> levelText;
    void Start() override;
};
