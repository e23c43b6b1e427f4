// Every key the game keeps in the preference store, and every remote configuration key,
// defined once. Composed keys are built
// once and kept, so the per-step saves never format text.
#pragma once

#include <string>

namespace keys {

inline constexpr const char* kSceneSaved = "SceneSaved";
inline constexpr const char* kTutorial = "Tutorial";
inline constexpr const char* kAnalyticsVersion = "key_versionCorvid";
inline constexpr const char* kMoney = "Money";
inline constexpr const char* kTotalMoneyText = "totalMoneySTR";
inline constexpr const char* kTotalMoneyOld = "totalMoney";
inline constexpr const char* kNewBallLevel = "NewBallLevel";
inline constexpr const char* kNewRopeLevel = "NewRopeLevel";
inline constexpr const char* kMergeBallLevel = "MergeBallLevel";
inline constexpr const char* kLoadedRopeCount = "LoadedRopeCount";
inline constexpr const char* kPointSet = "PointSet";
inline constexpr const char* kOfferLine = "offerLine";
inline constexpr const char* kIsDoubleRope = "isDoubleRope";
inline constexpr const char* kIsBallGift = "isBallGift";
inline constexpr const char* kFirstInterShowed = "FirstInterShowed";
// Side offer flags, by reward type.
inline constexpr const char* kPopUpHighLevelBall = "popUpHighLevelBall";
inline constexpr const char* kPopUpMoney = "popUpMoney";
inline constexpr const char* kPopUpExtraBall = "popUpExtraBall";
inline constexpr const char* kPopUpBallClonerRope = "popUpBallClonerRope";
inline constexpr const char* kPopUpDoubleIncome = "popUpDoubleIncome";
inline constexpr const char* kPopUpInfiniteLoop = "popUpInfiniteLoop";
inline constexpr const char* kPopUpRainbowBalls = "popUpRainbowBalls";
// The player's settings: kept through the wipe at level completion, when present.
inline constexpr const char* kSoundOn = "SettingsSound";
inline constexpr const char* kMusicOn = "SettingsMusic";
inline constexpr const char* kVibrationOn = "SettingsVibration";
inline constexpr const char* kLanguage = "SettingsLanguage";

// "Lvl" + n + "BallCount", n from 1 to 10.
const std::string& ballCount(int level);
// "Rope" + i, "Rope" + i + "Handle1", "Rope" + i + "Handle2".
const std::string& rope(int index);
const std::string& ropeHandle1(int index);
const std::string& ropeHandle2(int index);
// "Gift" + i + " Index", "Gift" + i + " Created", "Gift " + i + " count" (note the spaces).
std::string giftIndex(int gift);
std::string giftCreated(int gift);
std::string giftCount(int gift);

// Remote configuration keys, in the order the settings holder reads them.
namespace remote {
inline constexpr const char* kInterstitialFrequency = "InterstitialFrequency";
inline constexpr const char* kDoubleIncomeActiveTime = "DoubleIncomeActiveTime";
inline constexpr const char* kOfferFrequency = "OfferFrequency";
inline constexpr const char* kOfferedMoney = "OfferedMoney";
inline constexpr const char* kOfferedBallCount = "OfferedBallCount";
inline constexpr const char* kGiftBoxAppear = "GiftBoxAppear";
inline constexpr const char* kUseNewRewards = "UseNewRewards";
inline constexpr const char* kTutorialMode = "TutorialMode";
inline constexpr const char* kUseFirstInter = "UseFirstInter";
inline constexpr const char* kFirstInterAppear = "FirstInterAppear";
inline constexpr const char* kLevelOptions = "LevelOptions";
inline constexpr const char* kEconomyOptions = "EconomyOptions";
inline constexpr const char* kRainbowBallsActiveTime = "RainbowBallsActiveTime";
inline constexpr const char* kInfiniteLoopActiveTime = "InfiniteLoopActiveTime";
inline constexpr const char* kBallonOfferFrequency = "BallonOfferFrequency";
inline constexpr const char* kResetMoney = "ResetMoney";
inline constexpr const char* kRainbowBallExtraMoney = "RainbowBallExtraMoney";
inline constexpr const char* kRainbowBallAmount = "RainbowBallAmount";
inline constexpr const char* kUseNewLevels = "UseNewLevels";
inline constexpr const char* kOldLevelsBaseBallPrice = "OldLevelsBaseBallPrice";
inline constexpr const char* kOldLevelsBaseMergePrice = "OldLevelsBaseMergePrice";
inline constexpr const char* kOldLevelsBaseRopePrice = "OldLevelsBaseRopePrice";
inline constexpr const char* kNewLevelsBaseBallPrice = "NewLevelsBaseBallPrice";
inline constexpr const char* kNewLevelsBaseMergePrice = "NewLevelsBaseMergePrice";
inline constexpr const char* kNewLevelsBaseRopePrice = "NewLevelsBaseRopePrice";
}  // namespace remote

}  // namespace keys
