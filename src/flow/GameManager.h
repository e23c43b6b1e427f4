// Level completion and failure, the review prompt, the frame rate and the debug key C.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"

class GameManager : public pb::Behaviour<GameManager> {
public:
    pb::Ref<pb::GameObject> winPanel;
    pb::Ref<pb::GameObject> losePanel;
    static inline pb::Ref<GameManager> instance;
    bool levelEnd = false;
    bool isTutorial = false;
    double levelStartTime = 0;  // game time at the play scene's creation (the win panel's time)

    void Awake() override;
    void Start() override;
    void Update() override;

    void CompleteLevel();
    void FailLevel();
    void ShowRateUs();
};
