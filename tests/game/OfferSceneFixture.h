// The play scene with the offer surfaces at hand: the pop-up manager, its panels and the side
// offers by name and slot.
#pragma once

#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "flow/GameManager.h"
#include "flow/RemoteManager.h"
#include "offers/AdManager.h"
#include "offers/GiftManager.h"
#include "offers/PopUpManager.h"
#include "pb/core/Transform.h"
#include "pb/ui/Text.h"

namespace gametest {

class OfferScene : public PlayScene {
protected:
    using RT = AdManager::RewardType;

    static constexpr const char* kCard = "PopUpCanvas/PopUpPanel/Card";

    void SetUp() override {
        PlayScene::SetUp();
        ASSERT_TRUE(PopUpManager::instance.get());
        // Gift boxes open pop-ups of their own when balls break them; the offer tests keep
        // the board to the pop-ups they make.
        if (GiftManager* gifts = ReferansHolder::instance.get()->giftManager.get())
            gifts->gameObject()->setActive(false);
    }

    PopUpManager& popUp() const { return *PopUpManager::instance.get(); }
    RemoteManager& remote() const { return *RemoteManager::instance.get(); }
    AdManager& ads() const { return *AdManager::instance.get(); }

    bool popUpOpen() const { return popUp().popUpPanel.get()->activeSelf(); }
    std::string headline() const { return popUp().offeredItemText.get()->text(); }

    // The side offer of a type, by its name under the side panel; null when there is none.
    SidePopUpButtonBehaviour* side(RT type) const {
        pb::GameObject* go = engine->find(std::string("SideCanvas/SidePanel/SideOffer_") +
                                          PopUpManager::rewardTypeName(type));
        return go ? go->getComponent<SidePopUpButtonBehaviour>() : nullptr;
    }
    std::string sidePath(RT type) const {
        return std::string("SideCanvas/SidePanel/SideOffer_") + PopUpManager::rewardTypeName(type);
    }
    // The live side offers in creation order.
    std::vector<RT> sideTypes() const {
        std::vector<RT> types;
        for (const auto& ref : popUp().currentSidePopUps)
            if (const SidePopUpButtonBehaviour* b = ref.get()) types.push_back(b->_type);
        return types;
    }
    // The slot a button stands in (0 for the first), or -1.
    int slotOf(const SidePopUpButtonBehaviour* button) const {
        const auto& locs = popUp().sideLocs;
        for (size_t i = 0; i < locs.size(); ++i) {
            pb::Vec3 d =
                locs[i].get()->transform()->localPosition() - button->transform()->localPosition();
            if (d.x * d.x + d.y * d.y < 1e-4f) return static_cast<int>(i);
        }
        return -1;
    }

    void decline() { click(std::string(kCard) + "/NoThanksButton"); }
    // The watch button, once the pop-up has grown to full size; headless the video ends in
    // the next frame.
    void watch() {
        engine->runFor(0.45);
        click(std::string(kCard) + "/WatchButton");
        engine->frames(2);
    }
    // Plays until the pop-up opens, at most `limit` seconds; the game time it took.
    double untilPopUp(double limit) {
        return until([this] { return popUpOpen(); }, limit);
    }
    // Plays until `done` holds, at most `limit` seconds; the game time it took.
    template <typename F>
    double until(F done, double limit) {
        const double start = engine->time().time();
        while (!done() && engine->time().time() - start < limit) engine->frame(kFrame);
        return engine->time().time() - start;
    }
};

}  // namespace gametest
