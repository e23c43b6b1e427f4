// The play scene is built in parts, each in its own file: the board and the shop
// (PlayScene.cpp), the tutorial, the offers (pop-up, side offers, balloon), the gift boxes and
// the effects with the tap-to-play overlay. Each part gets what the frame built before it.
#pragma once

#include "pb/core/GameObject.h"

class ReferansHolder;
class IncrementalManager;
class SceneManagement;
class BallThrower;

namespace content {

// Valid while the play scene is being built.
struct PlaySceneContext {
    ReferansHolder* registry = nullptr;
    pb::GameObject* managers = nullptr;   // carries the game manager
    pb::Transform* canvas = nullptr;      // the play screen (sorting order 0)
    pb::Transform* menuCanvas = nullptr;  // the win and lose panels (kMenuOrder)
    IncrementalManager* money = nullptr;
    SceneManagement* scenes = nullptr;
    BallThrower* thrower = nullptr;
};

// Screens above the play screen, lowest first.
inline constexpr int kSideOffersOrder = 2;
inline constexpr int kMoneyGiftOrder = 3;  // the coins of a money gift fly over the side offers
inline constexpr int kTutorialOrder = 4;
inline constexpr int kPopUpOrder = 6;
inline constexpr int kScreenTextOrder = 8;  // a notice stands above every panel but the menu's
inline constexpr int kSettingsOrder = 9;    // the settings panel covers notices too
inline constexpr int kMenuOrder = 10;       // the win and lose panels cover the whole screen
inline constexpr int kTapToPlayOrder = 12;

// The two templates of the money gift: the amount label and one coin.
void buildMoneyGift(IncrementalManager* money);
void buildTutorial(const PlaySceneContext& scene);
void buildOffers(const PlaySceneContext& scene);
void buildGifts(const PlaySceneContext& scene);
void buildEffects(const PlaySceneContext& scene);
// The summary of the level on the win panel's card.
void buildWinSummary(pb::GameObject* winPanel);
void buildSettings(const PlaySceneContext& scene);

}  // namespace content
