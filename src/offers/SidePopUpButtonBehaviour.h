// A side offer button: keeps a declined or refilled offer at hand on the side panel; its click
// asks for the rewarded video of its type, and a granted reward removes it.
#pragma once

#include "offers/AdManager.h"
#include "pb/core/Component.h"

namespace pb {
class Image;
class Text;
}  // namespace pb

class SidePopUpButtonBehaviour : public pb::Behaviour<SidePopUpButtonBehaviour> {
public:
    AdManager::RewardType _type = AdManager::RewardType::highLevelBall;
    pb::Ref<pb::Image> popUpImage;
    pb::Ref<pb::Text> detailText;

    void OnEnable() override;

    void SetSidePopUpButton();
    void SideButtonPressed();
    void DeleteSidePopUp();

private:
    // Set once the button has been given its look; only then does enabling refresh it.
    bool dressed_ = false;
};
