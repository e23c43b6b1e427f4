/*
 * Keeps the state of the running level and ends it. CompleteLevel() opens the win panel, reports,
 * plays the sound and saves, while FailLevel() only opens the lose panel and reports. Start()
 * looks both panels up by path and schedules the review prompt.
 */
#include "flow/GameManager.h"

#include "effects/SoundCues.h"
#include "flow/RemoteManager.h"
#include "flow/SceneManagement.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/input/Input.h"
#include "pb/services/Services.h"

namespace {
constexpr float kRateUsDelay = 80;
constexpr int kTargetFrameRate = 300;
}  // namespace

void GameManager::Awake() {
    if (!instance.get()) instance = this;
    levelStartTime = pb::engine().time().time();
}

void GameManager::Start() {
    pb::engine().time().setTargetFrameRate(kTargetFrameRate);
    winPanel = pb::engine().find("Menu/MenuCanvas/WinUI");
    losePanel = pb::engine().find("Menu/MenuCanvas/LoseUI");
    invoke("ShowRateUs", kRateUsDelay, &GameManager::ShowRateUs);
}

void GameManager::Update() {
    if (pb::engine().input().getKeyDown(pb::Key::C)) CompleteLevel();
}

void GameManager::ShowRateUs() {
    // Mode 0 prompts right away, mode 1 holds back during the tutorial, and other modes never
    // prompt.
    switch (RemoteManager::current().tutorialMode) {
        case 1:
            // The prompt waits for the tutorial to end rather than interrupting it.
            if (isTutorial) {
                // Tries again a full delay later: a tutorial that ends 100 s in gets its prompt at
                // about 160 s.
                invoke("ShowRateUs", kRateUsDelay, &GameManager::ShowRateUs);
                return;
            }
            break;
        case 0:
            break;
        default:
            return;
    }
    // Errors of either step are the review service's business; the game carries on.
    pb::review().requestReviewFlow([](bool error, pb::ReviewInfo info) {
        if (error) return;
        pb::review().launchReviewFlow(info, [](bool) {});
    });
}

void GameManager::CompleteLevel() {
    // The first completion wins; without this a repeated call would report and save the level
    // again.
    if (levelEnd) return;
    if (pb::GameObject* win = winPanel.get()) win->setActive(true);
    pb::levelAnalytics().levelCompleted(SceneManagement::loadLastIndex());
    levelEnd = true;
    SoundCues::Play(looks::Sound::LevelComplete);
    SceneManagement::save();
    if (PopUpManager* popUp = PopUpManager::instance.get()) popUp->canCount = false;
}

void GameManager::FailLevel() {
    if (pb::GameObject* lose = losePanel.get()) lose->setActive(true);
    pb::levelAnalytics().levelFailed(SceneManagement::loadLastIndex());
}
