// The boost countdown: a filled image and the whole seconds left, beside the picture of the
// boost that runs (the picture its reward shows in the pop-up and on the side offer).
#pragma once

#include "offers/AdManager.h"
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
    pb::Ref<pb::Image> myPicture;  // the running boost's picture

    void SetTimer(float time);
    // The countdown of the boost of reward `boost`: its picture, then SetTimer(time). A newer
    // boost's countdown takes the display, picture and all.
    void SetTimer(float time, AdManager::RewardType boost);
    pb::Routine StartTimer(float time);

private:
    bool counting_ = false;  // a countdown is between its steps
};
