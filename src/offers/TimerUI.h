// The boost countdown: a filled image and the whole seconds left.
#pragma once

#include "pb/core/Component.h"

namespace pb {
class Image;
class Text;
}  // namespace pb

class TimerUI : public pb::Behaviour<TimerUI> {
public:
    pb::Ref<pb::Image> myImage;
    pb::Ref<pb::Text> myText;
    pb::RoutineHandle timerCorouine;

    void SetTimer(float time);
    pb::Routine StartTimer(float time);

private:
    bool counting_ = false;  // a countdown is between its steps
};
