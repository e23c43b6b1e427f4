// The key of every text the player reads, defined once. The texts themselves, in Chinese and
// in English, are the rows of src/content/GameTexts.cpp. "{0}" in a text is the number shown
// with it.
#pragma once

namespace textkeys {

// The shop and the stage bar.
inline constexpr const char* kFree = "shop.free";
inline constexpr const char* kStageCaption = "stage.caption";  // {0}: the level number
inline constexpr const char* kLevelLabel = "level.label";      // {0}: the level number

// The offers: the pop-up's lines and the side buttons' lines of each reward.
inline constexpr const char* kHighLevelBallHeadline = "offer.highLevelBall.headline";
inline constexpr const char* kHighLevelBallExtra = "offer.highLevelBall.extra";
inline constexpr const char* kHighLevelBallSide = "offer.highLevelBall.side";
inline constexpr const char* kMoneyHeadline = "offer.money.headline";
inline constexpr const char* kExtraBallsHeadline = "offer.extraBalls.headline";
inline constexpr const char* kExtraBallsDetail = "offer.extraBalls.detail";  // {0}: balls
inline constexpr const char* kExtraBallsSide = "offer.extraBalls.side";      // {0}: balls
inline constexpr const char* kBallClonerRopeHeadline = "offer.ballClonerRope.headline";
inline constexpr const char* kDoubleIncomeHeadline = "offer.doubleIncome.headline";  // {0}: s
inline constexpr const char* kInfiniteLoopHeadline = "offer.infiniteLoop.headline";  // {0}: s
inline constexpr const char* kRainbowBallsHeadline = "offer.rainbowBalls.headline";  // {0}: s
inline constexpr const char* kRainbowBallsDetail = "offer.rainbowBalls.detail";      // {0}: balls
inline constexpr const char* kDoubleIncomeBadge = "offer.doubleIncome.badge";
inline constexpr const char* kWatchButton = "popUp.watch";
inline constexpr const char* kDeclineButton = "popUp.decline";
inline constexpr const char* kAdNotReady = "notice.adNotReady";

// The tutorial's stages.
inline constexpr const char* kTutorialRope = "tutorial.rope";
inline constexpr const char* kTutorialBuyBalls = "tutorial.buyBalls";
inline constexpr const char* kTutorialMerge = "tutorial.merge";
inline constexpr const char* kTutorialBuyRope = "tutorial.buyRope";

// The panels and the tap-to-play overlay.
inline constexpr const char* kWinTitle = "win.title";
inline constexpr const char* kWinButton = "win.button";
inline constexpr const char* kLoseTitle = "lose.title";
inline constexpr const char* kLoseButton = "lose.button";
inline constexpr const char* kTapToPlay = "tapToPlay";

// The win panel's summary of the level.
inline constexpr const char* kSummaryEarned = "summary.earned";
inline constexpr const char* kSummaryBestBall = "summary.bestBall";
inline constexpr const char* kSummaryTime = "summary.time";
inline constexpr const char* kSummaryBallLevel = "summary.ballLevel";  // {0}: the ball's level

// The settings panel.
inline constexpr const char* kSettingsTitle = "settings.title";
inline constexpr const char* kSettingsSound = "settings.sound";
inline constexpr const char* kSettingsMusic = "settings.music";
inline constexpr const char* kSettingsVibration = "settings.vibration";
inline constexpr const char* kSettingsLanguage = "settings.language";
inline constexpr const char* kSettingsOn = "settings.on";
inline constexpr const char* kSettingsOff = "settings.off";
inline constexpr const char* kSettingsChinese = "settings.chinese";
inline constexpr const char* kSettingsEnglish = "settings.english";
inline constexpr const char* kSettingsClose = "settings.close";

}  // namespace textkeys
