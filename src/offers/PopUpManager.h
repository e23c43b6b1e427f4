// The reward pop-up and the offer scheduler. For now: the short money format and the
// scheduler switch that level completion turns off; the pop-up itself comes with the offers.
#pragma once

#include <string>

#include "offers/AdManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

class PopUpManager : public pb::Behaviour<PopUpManager> {
public:
    static inline pb::Ref<PopUpManager> instance;
    pb::Ref<pb::GameObject> popUpPanel;
    float timer = 0;
    bool canCount = false;
    float ballonTimer = 0;

    void Awake() override;
    void Start() override;

    static std::string FormatCash(double Value);
    // Stand-ins until the pop-up exists.
    void ShowPopUp(AdManager::RewardType type);
    void GiftBoxPopUp();
};
