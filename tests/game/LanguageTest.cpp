// The game in its two languages: the table's Chinese column is the game's texts, the settings
// panel and the kept setting switch every text shown at once, the panel's switches write the
// settings and keep presses off the board, and nothing sent to the analytics services changes
// with the language.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "content/GameTexts.h"
#include "flow/GameManager.h"
#include "flow/Settings.h"
#include "flow/SettingsPanel.h"
#include "flow/TextKeys.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/services/Analytics.h"
#include "pb/services/EventLog.h"
#include "pb/ui/EventSystem.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextTable.h"
#include "pb/window/AdScreen.h"

namespace {

using gametest::kFrame;
namespace k = textkeys;

// --- the table ---------------------------------------------------------------------------

struct Expected {
    // Any key the table knows will do: most rows take theirs from textkeys, the last few from
    // AdScreen's own constants.
    const char* key;
    std::vector<std::string> args;
    // The finished text with the args already placed, so {"3"} belongs with "关卡 3". Markup such as
    // <bounce> is part of what is compared.
    const char* chinese;
};

// Runs on a bare engine with no scene, since addGameTexts alone fills the table. A few rows of the
// Chinese column hold English words, such as "Level 7" and "One more". They are expected exactly
// so, and translating them in the table makes this test fail.
TEST(GameTexts, TheChineseColumnIsTheGamesOwnTexts) {
    pb::Engine engine;
    content::addGameTexts(engine.texts());
    const Expected cases[] = {
        {k::kFree, {}, "免费"},
        {k::kStageCaption, {"3"}, "关卡 3"},
        {k::kLevelLabel, {"7"}, "Level 7"},
        {k::kHighLevelBallHeadline, {}, "<bounce>解锁新球!"},
        {k::kHighLevelBallExtra, {}, "你还要一个吗?"},
        {k::kHighLevelBallSide, {}, "One more"},
        {k::kMoneyHeadline, {}, "<bounce>获得更多钱!"},
        {k::kExtraBallsHeadline, {}, "<bounce>获得更多球!"},
        {k::kExtraBallsDetail, {"5"}, "获得 5 个球!"},
        {k::kExtraBallsSide, {"5"}, "+5"},
        {k::kBallClonerRopeHeadline, {}, "<bounce>获得克隆绳!"},
        {k::kDoubleIncomeHeadline, {"30"}, "收益X2持续30 秒!"},
        {k::kInfiniteLoopHeadline, {"20"}, "<bounce>Get Infinite Loop for 20 秒!"},
        {k::kRainbowBallsHeadline, {"15"}, "<bounce>Get Rainbow balls for 15 秒!"},
        {k::kRainbowBallsDetail, {"4"}, "获得 4 Premium Ball!"},
        {k::kDoubleIncomeBadge, {}, "x2"},
        {k::kWatchButton, {}, "免费领取"},
        {k::kDeclineButton, {}, "不用了,谢谢"},
        {k::kAdNotReady, {}, "Ad not ready!"},
        {k::kTutorialRope, {}, "拖动绳子的一端到发光的钉子上"},
        {k::kTutorialBuyBalls, {}, "买两个新球"},
        {k::kTutorialMerge, {}, "你可以合并三个相同的球"},
        {k::kTutorialBuyRope, {}, "买一条新绳子"},
        {k::kWinTitle, {}, "太棒了!"},
        {k::kWinButton, {}, "下一关"},
        {k::kLoseTitle, {}, "再试一次"},
        {k::kLoseButton, {}, "重新开始"},
        {k::kTapToPlay, {}, "<bounce>点击开始</bounce>"},
        {pb::AdScreen::kMarkText, {}, "广告"},
        {pb::AdScreen::kRewardedTitle, {}, "奖励视频"},
        {pb::AdScreen::kBreakTitle, {}, "休息一下"},
        {pb::AdScreen::kRewardedLine, {}, "看完广告即可领取奖励"},
        {pb::AdScreen::kBreakLine, {}, "广告结束后继续游戏"},
        {pb::AdScreen::kCloseWarning, {}, "现在关闭将无法获得奖励"},
        {pb::AdScreen::kSecondsLeft, {"4"}, "还剩 4 秒"},
    };
    // The language is passed in explicitly, so these lookups do not depend on the table's current
    // language, which is checked on its own after the loop.
    for (const Expected& c : cases)
        EXPECT_EQ(engine.texts().get(c.key, Settings::kChinese, c.args), c.chinese) << c.key;
    EXPECT_EQ(engine.texts().language(), Settings::kChinese) << "Chinese until told otherwise";
}

TEST(GameTexts, EveryRowHasBothColumnsAndTheEnglishOneIsEnglish) {
    for (const content::GameText& row : content::gameTexts()) {
        EXPECT_STRNE(row.chinese, "") << row.key;
        EXPECT_STRNE(row.english, "") << row.key;
        // The language choice names itself in its own language.
        if (std::string(row.key) == k::kSettingsChinese) continue;
        // Goes byte by byte: printable ASCII and line breaks pass. Every byte of a Chinese
        // character in UTF-8 is 0x80 or above, which fails one half of the test whether char is
        // signed or not. A curly quote or a long dash fails in the same way.
        for (const char* c = row.english; *c; ++c)
            EXPECT_TRUE((*c >= 0x20 && *c < 0x7f) || *c == '\n') << row.key << ": " << row.english;
    }
}

// --- the play scene in both languages ------------------------------------------------------

class Language : public gametest::PlayScene {
protected:
    static constexpr const char* kPanel = "SettingsCanvas/SettingsPanel";
    // Ends in a slash so that a child's name can be appended. It has to be wrapped in std::string
    // first, because two C strings cannot be joined with +.
    static constexpr const char* kCard = "SettingsCanvas/SettingsPanel/Card/";

    // Gives null both when the path is missing and when the object there holds no Text. The tests
    // dereference the result directly, so a path passed here must exist in the scene.
    pb::Text* textAt(const std::string& path) const {
        pb::GameObject* go = engine->find(path);
        return go ? go->getComponent<pb::Text>() : nullptr;
    }
    std::string caption() const { return textAt("Canvas/StageBarBack/StageBar/Caption")->text(); }
    // Also asked after the panel has been closed, so it relies on find() returning inactive
    // objects too.
    bool panelOpen() const { return engine->find(kPanel)->activeSelf(); }
    // Must stay void, because ASSERT_TRUE returns from the function it stands in. A failure here
    // leaves this helper only, and the calling test carries on.
    void openPanel() {
        click("Canvas/SettingsButton");
        ASSERT_TRUE(panelOpen());
    }
    // Every text of the scene that holds a key, shown or not, with what it reads.
    std::vector<std::pair<pb::Text*, std::string>> keyedTexts() const {
        // Each string is a copy, so it still holds the old reading after a language switch. The
        // Text pointers last only as long as the scene's objects, so a result must not be used
        // after the scene is loaded again.
        std::vector<std::pair<pb::Text*, std::string>> found;
        for (pb::GameObject* root : engine->roots(engine->activeScene())) {
            std::vector<pb::Text*> texts;
            collect(root, texts);
            for (pb::Text* t : texts)
                if (!t->key().empty()) found.emplace_back(t, t->text());
        }
        return found;
    }
    // Walks depth first, a parent before its children, and never asks whether an object is active.
    // That is how the texts of closed panels get into the list.
    static void collect(pb::GameObject* go, std::vector<pb::Text*>& out) {
        if (auto* t = go->getComponent<pb::Text>()) out.push_back(t);
        for (size_t i = 0; i < go->transform()->childCount(); ++i)
            collect(go->transform()->child(i)->gameObject(), out);
    }
};

TEST_F(Language, ChoosingEnglishOnThePanelReLaysEveryTextAtOnce) {
    EXPECT_EQ(caption(), "关卡 1");
    const auto chinese = keyedTexts();
    // Without this floor the loops below would pass on an empty list and prove nothing.
    ASSERT_GT(chinese.size(), 15u);
    openPanel();
    EXPECT_EQ(textAt(std::string(kCard) + "Title")->text(), "设置");

    click(std::string(kCard) + "English");
    EXPECT_EQ(Settings::language(), Settings::kEnglish);
    // Reads the store as well as Settings, because the choice has to be written at the press and
    // not merely held in memory.
    EXPECT_EQ(pb::prefs().getString(keys::kLanguage, ""), "en");
    EXPECT_EQ(caption(), "Level 1");
    EXPECT_EQ(textAt(std::string(kCard) + "Title")->text(), "Settings");
    EXPECT_EQ(textAt("Menu/MenuCanvas/WinUI/Card/Title")->text(), "Awesome!");
    EXPECT_EQ(textAt("PopUpCanvas/PopUpPanel/Card/WatchButton/Label")->text(), "Get it free");
    // Gathers the texts afresh and works out each expected reading from the text's own key and
    // args. A text that missed the switch, or lost its args in it, differs from what the table
    // gives.
    for (const auto& [text, before] : keyedTexts())
        EXPECT_EQ(text->text(), engine->texts().get(text->key(), "en", text->args()))
            << text->gameObject()->name() << " was " << before;

    click(std::string(kCard) + "Chinese");
    EXPECT_EQ(Settings::language(), Settings::kChinese);
    // Walks the list taken before the first switch, so going to English and back has to restore
    // each reading exactly, numbers included.
    for (const auto& [text, before] : chinese) EXPECT_EQ(text->text(), before);
}

TEST_F(Language, AnOpenOfferFollowsTheSwitchWithItsNumbers) {
    PopUpManager::instance.get()->ShowPopUp(AdManager::RewardType::extraBalls);
    engine->runFor(0.5);
    // Fetched once and read before and after the switch: the open offer has to rewrite this same
    // Text in place, without being shown again.
    pb::Text* detail = PopUpManager::instance.get()->offeredItemDetailText.get();
    const std::string chinese = detail->text();
    // Has to be an ASSERT: the substr below starts right after this prefix, and would throw if the
    // text were shorter than that.
    ASSERT_TRUE(chinese.starts_with("获得 ")) << chinese;
    Settings::setLanguage(Settings::kEnglish);
    const std::string english = detail->text();
    // The offsets count bytes. "获得 " takes 7 (two characters of 3 bytes and a space) and "Get "
    // takes 4. The two bytes after the prefix hold the number: for 5 balls both sides give "5 ", a
    // digit and the space behind it, while a two-digit number fills both bytes.
    EXPECT_TRUE(english.starts_with("Get ")) << english;
    // The same number in both.
    EXPECT_EQ(chinese.substr(std::string("获得 ").size(), 2), english.substr(4, 2));
}

// Follows each switch through to the setting and the stored number, and for sound to the label as
// well, so a switch that changes only one of them is caught.
TEST_F(Language, TheSwitchesWriteTheSettingsAndShowThem) {
    openPanel();
    pb::Text* sound = textAt(std::string(kCard) + "SoundToggle/State");
    pb::Text* music = textAt(std::string(kCard) + "MusicToggle/State");
    EXPECT_EQ(sound->text(), "开");
    EXPECT_EQ(music->text(), "关") << "the music is off until asked for";

    click(std::string(kCard) + "SoundToggle");
    EXPECT_FALSE(Settings::soundOn());
    // The fallback of -1 tells a key that was never written from a stored 0, which means off.
    EXPECT_EQ(pb::prefs().getInt(keys::kSoundOn, -1), 0);
    EXPECT_EQ(sound->text(), "关");
    click(std::string(kCard) + "MusicToggle");
    EXPECT_TRUE(Settings::musicOn());
    EXPECT_EQ(pb::prefs().getInt(keys::kMusicOn, -1), 1);
    click(std::string(kCard) + "VibrationToggle");
    EXPECT_FALSE(Settings::vibrationOn());
    EXPECT_EQ(pb::prefs().getInt(keys::kVibrationOn, -1), 0);
    click(std::string(kCard) + "SoundToggle");
    EXPECT_TRUE(Settings::soundOn());
    EXPECT_EQ(sound->text(), "开");

    click(std::string(kCard) + "CloseButton");
    EXPECT_FALSE(panelOpen());
    // Shown again as the store holds them.
    pb::prefs().setInt(keys::kSoundOn, 0);
    // The last press left sound on with the label at "开", and the store was then changed directly
    // while the panel was closed. Reading "关" now shows that the label follows the store and not
    // the last press.
    openPanel();
    EXPECT_EQ(sound->text(), "关");
}

TEST_F(Language, WhileThePanelIsOpenPressesReachNeitherTheShopNorTheBoard) {
    // Both baselines are taken before the panel opens. The money one is used again at the end, as
    // proof that the shop can sell.
    const int32_t moneyBefore = money()->money;
    const size_t ballsBefore = thrower()->group(1).size();
    openPanel();
    // The shop's first button lies under the backdrop.
    click("Canvas/NewBallButton");
    EXPECT_EQ(money()->money, moneyBefore);
    EXPECT_EQ(thrower()->group(1).size(), ballsBefore);
    // A drag of the starting rope's handle moves nothing: the backdrop takes the press.
    Rope* rope = engine->findObjectOfType<Rope>();
    ASSERT_TRUE(rope);
    pb::Transform* handle = rope->handles[0].get();
    const pb::Vec3 before = handle->position();
    // Worked out before anything moves, so the press lands on the spot where the handle is drawn.
    const pb::Vec2 from = screenOf(before);
    engine->input().pointerDown(from);
    // A frame runs after each pointer step, so the press, every move and the release are handled
    // one at a time, as in a real drag.
    engine->frame(kFrame);
    EXPECT_TRUE(engine->eventSystem().isPointerOverGameObject(-1));
    // Drags to the right in ten steps of 20 pixels, from 20 up to 200. The release below uses the
    // same 200, so it adds no further jump.
    for (int i = 1; i <= 10; ++i) {
        engine->input().pointerMove(from + pb::Vec2{20.0f * static_cast<float>(i), 0});
        engine->frame(kFrame);
    }
    engine->input().pointerUp(from + pb::Vec2{200, 0});
    engine->frame(kFrame);
    EXPECT_TRUE(pb::nearlyEqual(handle->position(), before));

    click("SettingsCanvas/SettingsPanel/Card/CloseButton");
    click("Canvas/NewBallButton");
    // The counterpart to the checks above: the same button does take money once the panel is
    // closed. The unchanged balance earlier therefore came from the open panel and not from a shop
    // that could not sell.
    EXPECT_LT(money()->money, moneyBefore) << "with the panel closed the shop sells again";
}

// Both sides must be positive, so rectangles that merely touch count as clear: x from 0 to 100
// beside x from 100 to 200 leaves a shared width of 0. An empty rectangle overlaps nothing.
bool overlap(const pb::Rect& a, const pb::Rect& b) {
    const pb::Rect both = a.intersection(b);
    return both.width > 0 && both.height > 0;
}

// The cog stands clear of the play screen: of the top bar, the shop, the side offers and the
// tutorial's text, and of every pin and handle of the first ten layouts.
TEST_F(Language, TheCogStandsClearOfEverythingOnThePlayScreen) {
    ASSERT_EQ(engine->screenWidth(), 1080);  // screen pixels are reference pixels
    // Uses EXPECT because an ASSERT cannot return from a lambda that gives back a value. A missing
    // path yields an empty rectangle, which would pass every overlap check, so the recorded
    // failure is what reports it.
    const auto rectAt = [&](const std::string& path) {
        pb::GameObject* go = engine->find(path);
        EXPECT_TRUE(go) << path;
        return go ? go->getComponent<pb::RectTransform>()->worldRect() : pb::Rect{};
    };
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Has to be stored before the load, so that the scene comes up on this level. Each load
        // builds new objects, which is why everything below is looked up again on every pass.
        pb::prefs().setInt(keys::kSceneSaved, level);
        engine->loadScene("Game");
        engine->frames(2);
        const pb::Rect cog = rectAt("Canvas/SettingsButton");
        // A cog without width would overlap nothing and make the checks below pass for no reason.
        ASSERT_GT(cog.width, 0);
        for (const char* other :
             {"Canvas/LevelText", "Canvas/StageBarBack", "Canvas/MoneyPanel", "Canvas/BoostTimer",
              "Canvas/ResetRopesButton", "Canvas/NewBallButton", "Canvas/MergeBallButton",
              "Canvas/NewRopeButton", "TutorialCanvas/TutorialPanel/TextBox"})
            EXPECT_FALSE(overlap(cog, rectAt(other))) << other;
        for (const auto& slot : PopUpManager::instance.get()->sideLocs)
            EXPECT_FALSE(overlap(
                cog, slot.get()->gameObject()->getComponent<pb::RectTransform>()->worldRect()))
                << "a side offer's slot";
        const Pins* list = ReferansHolder::instance.get()->pins.get();
        ASSERT_TRUE(list);
        EXPECT_FALSE(list->pins.empty());
        // Tests the pin's centre point, not its whole outline.
        for (const auto& pin : list->pins)
            EXPECT_FALSE(cog.contains(screenOf(pin.get()->transform()->position())))
                << "a pin under the cog";
        // An entry may be an empty reference or an object without a Rope, and both are skipped.
        for (const auto& ref : thrower()->ropes) {
            const Rope* rope = ref.get() ? ref.get()->getComponent<Rope>() : nullptr;
            if (!rope) continue;
            for (const auto& h : rope->handles)
                EXPECT_FALSE(cog.contains(screenOf(h.get()->position()))) << "a handle";
        }
    }
}

TEST_F(Language, TheChoiceIsKeptThroughARestartAndTheWipe) {
    Settings::setLanguage(Settings::kEnglish);
    // The level completes: the wipe turns the store over and the next level loads.
    GameManager::instance.get()->CompleteLevel();
    engine->frames(3);
    EXPECT_EQ(pb::prefs().getString(keys::kLanguage, ""), "en");
    click("Menu/MenuCanvas/WinUI/Card/NextLevelButton");
    engine->frames(3);
    ASSERT_EQ(engine->activeSceneName(), "Game");
    EXPECT_EQ(caption(), "Level 2");

    // A new run on the same store starts in English.
    engine->texts().setLanguage(Settings::kChinese);
    engine->loadScene("Game");
    engine->frames(2);
    EXPECT_EQ(engine->texts().language(), Settings::kEnglish);
    EXPECT_EQ(caption(), "Level 2");
}

// A value the game did not write under a settings key reads as the setting's default, and the
// texts stay in Chinese.
struct OddSetting {
    // Becomes the last part of the test's name, so it must be unique among the values and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::function<void(pb::PreferenceStore&, const char*)> put;
};

class OddSettings : public gametest::PlayScene, public ::testing::WithParamInterface<OddSetting> {
protected:
    // The base class seeds first, so that the odd values are written last and are not overwritten.
    void seed(pb::PreferenceStore& store) override {
        PlayScene::seed(store);
        // Puts the same value under all four keys, so numbers also land where a language code
        // belongs and strings where a switch does.
        for (const char* key :
             {keys::kSoundOn, keys::kMusicOn, keys::kVibrationOn, keys::kLanguage})
            GetParam().put(store, key);
    }
};

// The differing defaults matter here. Reading every nonzero number as on would fail on music with
// 7, and reading every unknown value as off would fail on sound and vibration.
TEST_P(OddSettings, ReadAsTheDefaults) {
    EXPECT_TRUE(Settings::soundOn());
    EXPECT_FALSE(Settings::musicOn());
    EXPECT_TRUE(Settings::vibrationOn());
    EXPECT_EQ(Settings::language(), Settings::kChinese);
    EXPECT_EQ(engine->texts().language(), Settings::kChinese);
    EXPECT_EQ(
        engine->find("Canvas/StageBarBack/StageBar/Caption")->getComponent<pb::Text>()->text(),
        "关卡 1");
    // Plays on for a second to show that the odd values do not upset the running scene either, not
    // just the first reading.
    engine->runFor(1);
    EXPECT_EQ(engine->activeSceneName(), "Game");
}

INSTANTIATE_TEST_SUITE_P(
    Values, OddSettings,
    ::testing::Values(
        OddSetting{"Seven", [](pb::PreferenceStore& s, const char* k) { s.setInt(k, 7); }},
        OddSetting{"MinusOne", [](pb::PreferenceStore& s, const char* k) { s.setInt(k, -1); }},
        OddSetting{"Huge", [](pb::PreferenceStore& s, const char* k) { s.setInt(k, INT32_MAX); }},
        OddSetting{"Text", [](pb::PreferenceStore& s, const char* k) { s.setString(k, "on"); }},
        OddSetting{"Empty", [](pb::PreferenceStore& s, const char* k) { s.setString(k, ""); }},
        OddSetting{"UnknownLanguage",
                   [](pb::PreferenceStore& s, const char* k) { s.setString(k, "fr"); }},
        OddSetting{"Megabyte", [](pb::PreferenceStore& s,
                                  const char* k) { s.setString(k, std::string(1 << 20, 'e')); }}),
    [](const ::testing::TestParamInfo<OddSetting>& info) { return std::string(info.param.name); });

// --- analytics ----------------------------------------------------------------------------

void click(pb::Engine& engine, const std::string& path) {
    pb::GameObject* go = engine.find(path);
    ASSERT_TRUE(go) << path;
    pb::Rect r = go->getComponent<pb::RectTransform>()->worldRect();
    pb::Vec2 screen = pb::canvasToScreen({r.x + r.width / 2, r.y + r.height / 2});
    engine.input().pointerDown(screen);
    engine.frame(kFrame);
    engine.input().pointerUp(screen);
    engine.frame(kFrame);
}

// A touch on the middle of the screen, over the tap-to-play overlay.
void tap(pb::Engine& engine) {
    const pb::Vec2 middle = pb::canvasToScreen({540, 960});
    engine.input().pointerDown(middle);
    engine.frame(kFrame);
    engine.input().pointerUp(middle);
    engine.frame(kFrame);
}

// A session played the same way in one language: an offer of every kind taken, a purchase,
// the level completed, the next one started. The events of each service in the order sent,
// without their game time: the event analytics service's dependency check completes on a
// thread of its own, in a frame of its choosing (that service's events are sorted).
std::map<std::string, std::vector<nlohmann::json>> sessionEvents(const char* language) {
    pb::log::setLevel(pb::log::Level::Error);
    pb::Engine engine;
    content::registerAll(engine);
    pb::prefs().setString(keys::kLanguage, language);
    pb::prefs().setInt(keys::kTutorial, 1);
    engine.loadScene(content::kBootScene);
    engine.frames(2);
    // Guards the comparison: if the stored language were ignored, both sessions would run in the
    // same language and match without proving anything.
    EXPECT_EQ(engine.texts().language(), language);
    // The collection is on before the session plays.
    engine.services().eventAnalytics->waitForDependencyCheck();
    engine.frames(2);
    tap(engine);  // the first touch starts the level
    click(engine, "Canvas/NewBallButton");
    // Kinds without a pop-up are passed over. The offers are opened and taken by direct calls, not
    // by clicks, so the steps are the same whatever the labels read.
    for (const RewardFacts& facts : RewardFacts::all()) {
        if (!facts.hasPopUp) continue;
        PopUpManager::instance.get()->ShowPopUp(facts.type);
        engine.runFor(0.5);
        PopUpManager::instance.get()->RewardedButtonPressed();
        engine.runFor(0.5);
    }
    engine.runFor(5);
    GameManager::instance.get()->CompleteLevel();
    engine.runFor(2);
    engine.loadScene("Game");
    engine.frames(2);
    tap(engine);
    engine.runFor(2);
    std::map<std::string, std::vector<nlohmann::json>> events;
    for (const pb::ServiceEvent& e : engine.services().events->allEvents()) {
        nlohmann::json j = e.toJson();
        j.erase("t");
        events[e.service].push_back(j);
    }
    // The service's start-up events follow the check's thread, in an order of its own.
    auto& started = events["event-analytics"];
    // Sorting by the dumped text gives both sessions one common order, so the test can compare
    // events index by index. It works because the JSON library keeps an object's keys sorted, so
    // equal events dump to equal strings.
    std::sort(started.begin(), started.end(),
              [](const nlohmann::json& a, const nlohmann::json& b) { return a.dump() < b.dump(); });
    pb::log::setLevel(pb::log::Level::Info);
    return events;
}

TEST(LanguageAnalytics, EverythingSentIsTheSameInEnglishAsInChinese) {
    const auto chinese = sessionEvents(Settings::kChinese);
    const auto english = sessionEvents(Settings::kEnglish);
    ASSERT_GE(chinese.count("level-analytics"), 1u);
    ASSERT_GE(chinese.count("event-analytics"), 1u);
    // The seven claims, the level's start and completion, the next level's start.
    ASSERT_EQ(chinese.at("level-analytics").size(), 10u)
        << ::testing::PrintToString(chinese.at("level-analytics"));
    // Looks up every service of the Chinese session in the English one. The size check after the
    // loop covers the other direction, a service that sent something in English only.
    for (const auto& [service, sent] : chinese) {
        ASSERT_EQ(english.count(service), 1u) << service;
        const auto& other = english.at(service);
        // Must stop the test when the counts differ, since the loop below indexes both lists by
        // the length of the first.
        ASSERT_EQ(sent.size(), other.size()) << service;
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], other[i]) << service << " " << i;
    }
    EXPECT_EQ(chinese.size(), english.size());
}

}  // namespace
