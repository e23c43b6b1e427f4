// The gift boxes of a level: chooses their places once per level, shows them one at a time
// after a wait, and brings each back as it was after a restart.
#pragma once

#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class SceneManagement;

class GiftManager : public pb::Behaviour<GiftManager> {
public:
    // The layout's group whose children are the places gift boxes may stand.
    static constexpr const char* kGiftPoints = "GiftPoints";

    pb::Ref<pb::GameObject> giftPrefab;
    std::vector<pb::Ref<pb::Transform>> spawnPoints;
    std::vector<int> selectedPointIndexs;
    int giftBoxCount = 0;
    float giftTime = 20;
    int giftBoxMinCount = 1;
    int giftBoxMaxCount = 1;
    bool checkOnce = false;
    // The layout is built only when the scene wakes; when no spawn points are set, they are
    // taken from its gift points before the first frame.
    pb::Ref<SceneManagement> sceneManagement;

    void Awake() override;
    void Start() override;
    void Update() override;

    void CheckGiftBox();
    pb::Routine CreateGift();

private:
    void collectLayoutPoints();
    void restoreSavedPoints();
    bool isSelected(int point) const;
    pb::Transform* placeOf(int gift) const;
};
