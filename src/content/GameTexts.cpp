/*
 * Keeps the player's texts in one compile-time table and loads them into the engine's text table,
 * one entry per language under a shared key. The language in use is not chosen here: the boot
 * scene sets it from the player's settings. The array takes its size from its rows, so a new row
 * reaches both functions below with no other change.
 */
#include "content/GameTexts.h"

#include <array>

#include "flow/Settings.h"
#include "flow/TextKeys.h"
#include "pb/ui/TextTable.h"
#include "pb/window/AdScreen.h"

namespace content {

namespace {

namespace k = textkeys;
using Ad = pb::AdScreen;

// The English column reads wholly in English; the Chinese one is the game's texts as they
// have always been, the few English words in them included.
constexpr std::array kTexts = {
    GameText{k::kFree, "免费", "Free"},
    GameText{k::kStageCaption, "关卡 {0}", "Level {0}"},
    GameText{k::kLevelLabel, "Level {0}", "Level {0}"},

    GameText{k::kHighLevelBallHeadline, "<bounce>解锁新球!", "<bounce>New ball unlocked!"},
    GameText{k::kHighLevelBallExtra, "你还要一个吗?", "Want one more?"},
    GameText{k::kHighLevelBallSide, "One more", "One more"},
    GameText{k::kMoneyHeadline, "<bounce>获得更多钱!", "<bounce>Get more money!"},
    GameText{k::kExtraBallsHeadline, "<bounce>获得更多球!", "<bounce>Get more balls!"},
    GameText{k::kExtraBallsDetail, "获得 {0} 个球!", "Get {0} balls!"},
    GameText{k::kExtraBallsSide, "+{0}", "+{0}"},
    GameText{k::kBallClonerRopeHeadline, "<bounce>获得克隆绳!", "<bounce>Get a cloner rope!"},
    GameText{k::kDoubleIncomeHeadline, "收益X2持续{0} 秒!", "Income x2 for {0} s!"},
    GameText{k::kInfiniteLoopHeadline, "<bounce>Get Infinite Loop for {0} 秒!",
             "<bounce>Get Infinite Loop for {0} s!"},
    GameText{k::kRainbowBallsHeadline, "<bounce>Get Rainbow balls for {0} 秒!",
             "<bounce>Get Rainbow balls for {0} s!"},
    GameText{k::kRainbowBallsDetail, "获得 {0} Premium Ball!", "Get {0} Premium Balls!"},
    GameText{k::kDoubleIncomeBadge, "x2", "x2"},
    GameText{k::kWatchButton, "免费领取", "Get it free"},
    GameText{k::kDeclineButton, "不用了,谢谢", "No, thanks"},
    GameText{k::kAdNotReady, "Ad not ready!", "Ad not ready!"},

    GameText{k::kTutorialRope, "拖动绳子的一端到发光的钉子上",
             "Drag a rope's end\nonto the glowing pin"},
    GameText{k::kTutorialBuyBalls, "买两个新球", "Buy two new balls"},
    GameText{k::kTutorialMerge, "你可以合并三个相同的球", "You can merge three equal balls"},
    GameText{k::kTutorialBuyRope, "买一条新绳子", "Buy a new rope"},

    GameText{k::kWinTitle, "太棒了!", "Awesome!"},
    GameText{k::kWinButton, "下一关", "Next level"},
    GameText{k::kLoseTitle, "再试一次", "Try again"},
    GameText{k::kLoseButton, "重新开始", "Restart"},
    GameText{k::kSummaryEarned, "本关收入", "Earned"},
    GameText{k::kSummaryBestBall, "最佳球", "Best ball"},
    GameText{k::kSummaryTime, "用时", "Time"},
    GameText{k::kSummaryBallLevel, "{0} 级", "Level {0}"},
    GameText{k::kTapToPlay, "<bounce>点击开始</bounce>", "<bounce>Tap to play</bounce>"},

    GameText{k::kSettingsTitle, "设置", "Settings"},
    GameText{k::kSettingsSound, "音效", "Sound"},
    GameText{k::kSettingsMusic, "音乐", "Music"},
    GameText{k::kSettingsVibration, "振动", "Vibration"},
    GameText{k::kSettingsLanguage, "语言", "Language"},
    GameText{k::kSettingsOn, "开", "On"},
    GameText{k::kSettingsOff, "关", "Off"},
    GameText{k::kSettingsChinese, "中文", "中文"},
    GameText{k::kSettingsEnglish, "English", "English"},
    GameText{k::kSettingsClose, "关闭", "Close"},

    GameText{Ad::kMarkText, "广告", "Ad"},
    GameText{Ad::kRewardedTitle, "奖励视频", "Reward video"},
    GameText{Ad::kRewardedLine, "看完广告即可领取奖励", "Watch to the end for your reward"},
    GameText{Ad::kBreakTitle, "休息一下", "Quick break"},
    GameText{Ad::kBreakLine, "广告结束后继续游戏", "The game goes on after the ad"},
    GameText{Ad::kCloseWarning, "现在关闭将无法获得奖励", "Close now and lose the reward"},
    GameText{Ad::kSecondsLeft, "还剩 {0} 秒", "{0} s left"},
};

}  // namespace

// A view onto the constant table, not a copy: the array has static storage, so the span and the
// strings its rows point at stay valid for the whole run.
std::span<const GameText> gameTexts() {
    return kTexts;
}

void addGameTexts(pb::TextTable& table) {
    for (const GameText& row : kTexts) {
        // The row for kStageCaption, for example, adds "关卡 {0}" here and "Level {0}" on the next
        // line, both under the same key. The strings go in as written, with {0} and tags such as
        // <bounce> still in them, so a text that shows a value needs its {0} in both columns.
        table.add(row.key, Settings::kChinese, row.chinese);
        // The columns may differ in layout: kTutorialRope has a line break in English and none in
        // Chinese.
        table.add(row.key, Settings::kEnglish, row.english);
    }
    // Each row above fills both languages, so the fallback matters for entries that reach the
    // table some other way, or for a language beyond these two. A further language would need its
    // own column in GameText and its own add call in the loop.
    table.setFallbackLanguage(Settings::kChinese);
}

}  // namespace content
