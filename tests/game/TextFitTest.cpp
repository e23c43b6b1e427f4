// Every screen of the game, in Chinese and in English, lays each of its texts inside the box
// it stands in: the width of the text as the font measures it, rim included, and the height
// of its lines fit the text's rectangle. The advertisement screen, which places its texts at
// points, keeps each inside the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"
#include "flow/GameManager.h"
#include "flow/Settings.h"
#include "flow/TextKeys.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "offers/RewardFacts.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/render/DrawList.h"
#include "pb/render/TextCache.h"
#include "pb/services/Advertising.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextTable.h"
#include "pb/window/AdScreen.h"
#include "tutorial/TutorialManager.h"

namespace {

using gametest::kFrame;
using RT = AdManager::RewardType;

// Declared ahead because the two types depend on each other: a ScreenCase holds a function taking
// Screens, and Screens is parameterised with a type holding a ScreenCase.
class Screens;

struct ScreenCase {
    // Becomes part of the test's name, and dismissTapToPlay() compares it, so renaming the
    // TapToPlay case changes how that case runs.
    std::string name;
    bool tutorial = false;  // a first-time player
    // Brings the screen up once the scene runs; left empty when the screen is there from the
    // start.
    std::function<void(Screens&)> show;
    // A text the screen shows (by key), so the case is known to be on the screen it names.
    const char* shows = nullptr;
};

struct Shown {
    ScreenCase screen;
    const char* language;
};

// The text as drawn: without its inline tags.
std::string plain(const std::string& text) {
    // "a <b>c</b>" becomes "a c". A '<' with no '>' after it is kept as ordinary text, so "1 < 2"
    // stays whole.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const size_t end = text.find('>', i);
            if (end != std::string::npos) {
                // Stops on the '>' itself; the loop's own increment steps past it.
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string pathOf(const pb::GameObject* go) {
    std::string path = go->name();
    for (const pb::Transform* p = go->transform()->parent(); p; p = p->parent())
        path = p->gameObject()->name() + "/" + path;
    return path;
}

// Runs the play scene in one language and walks its object tree, measuring each visible text
// against its own rectangle.
class Screens : public gametest::PlayScene, public ::testing::WithParamInterface<Shown> {
public:
    // The texts shown now that stand out of their rectangles, one line each.
    std::vector<std::string> overflows() {
        std::vector<std::string> found;
        // The keys describe the latest walk only.
        shownKeys.clear();
        for (pb::GameObject* root : engine->roots(engine->activeScene())) walk(root, found);
        return found;
    }
    std::vector<std::string> shownKeys;  // of the texts walked

    // Gives the show functions of the cases, which are not members, a way to click.
    void clickOn(const std::string& path) { click(path); }

    pb::TextCache cache;

protected:
    void seed(pb::PreferenceStore& store) override {
        // Zero makes the player a first-time one who gets the tutorial; 1 counts it as done.
        store.setInt(keys::kTutorial, GetParam().screen.tutorial ? 0 : 1);
        store.setString(keys::kLanguage, GetParam().language);
    }
    bool dismissTapToPlay() const override { return GetParam().screen.name != "TapToPlay"; }

    void walk(pb::GameObject* go, std::vector<std::string>& found) {
        // An inactive object hides its whole subtree, so the walk does not go below it.
        if (!go->activeInHierarchy()) return;
        const auto* text = go->getComponent<pb::Text>();
        const auto* rect = go->getComponent<pb::RectTransform>();
        if (text && rect && text->enabled() && !text->text().empty()) {
            shownKeys.push_back(text->key());
            const std::string shown = plain(text->text());
            float width = 0, height = 0;
            size_t start = 0;
            // The comparison includes the end so that a trailing line break counts as one more
            // line: "a\n" is measured as "a" and an empty line.
            while (start <= shown.size()) {
                size_t end = shown.find('\n', start);
                if (end == std::string::npos) end = shown.size();
                const std::string line = shown.substr(start, end - start);
                // An empty line is measured as a space, since it still takes up a line's height.
                if (const pb::TextCache::Line* m =
                        cache.get(line.empty() ? " " : line, text->fontSize(), text->bold())) {
                    const float k = text->fontSize() / static_cast<float>(m->pixelSize);
                    // The widest line decides the width, while the heights of all lines add up.
                    width = std::max(width, static_cast<float>(m->width) * k);
                    height += static_cast<float>(m->height) * k;
                }
                start = end + 1;
            }
            // The rim widens the text; a line's height already holds it in its leading.
            width += 2 * text->outlineWidth();
            const pb::Rect box = rect->rect();
            // One unit of slack absorbs rounding in the measurement.
            if (width > box.width + 1 || height > box.height + 1)
                found.push_back(pathOf(go) + " \"" + shown + "\": " + std::to_string(width) +
                                " x " + std::to_string(height) + " in " +
                                std::to_string(box.width) + " x " + std::to_string(box.height));
        }
        for (size_t i = 0; i < go->transform()->childCount(); ++i)
            walk(go->transform()->child(i)->gameObject(), found);
    }
};

TEST_P(Screens, EveryTextStaysInsideItsBox) {
    // Confirms that the language seeded into the preferences has reached the text table, or both
    // variants could test the same language.
    ASSERT_EQ(engine->texts().language(), std::string(GetParam().language));
    if (GetParam().screen.show) GetParam().screen.show(*this);
    engine->runFor(1.0);  // whatever grows in has grown
    // Without a font, lines would go unmeasured, sizes would stay near zero and every text would
    // seem to fit.
    ASSERT_TRUE(cache.get("A", 40)) << "no font to measure with";
    const std::vector<std::string> out = overflows();
    EXPECT_TRUE(out.empty()) << ::testing::PrintToString(out);
    // Catches a show function that failed to open its screen, in which case the walk would have
    // measured some other one.
    if (const char* key = GetParam().screen.shows) {
        EXPECT_NE(std::find(shownKeys.begin(), shownKeys.end(), key), shownKeys.end())
            << key << " is not shown";
    }
}

// The advertisement's texts lie inside the screen, clear of its edges.
class AdScreenTexts : public ::testing::TestWithParam<const char*> {};

// Uses a bare engine without the play scene, and reads positions from the draw list because this
// screen has no rectangles to compare with.
TEST_P(AdScreenTexts, EveryTextStaysInsideTheScreen) {
    pb::log::setLevel(pb::log::Level::Warn);
    pb::Engine engine;
    content::registerAll(engine);
    engine.texts().setLanguage(GetParam());
    for (auto kind : {pb::AdPresenter::Kind::Rewarded, pb::AdPresenter::Kind::Interstitial}) {
        pb::AdScreen screen(engine);
        bool ended = false;
        screen.present(kind, [&](bool) { ended = true; });
        screen.tick(1.5);  // the close button and the warning are there
        pb::TextCache cache;
        pb::DrawList list;
        // The edge checks below use the same width of 1080.
        list.reset(1080, 1920);
        screen.draw(list, cache);
        int texts = 0;
        for (const pb::DrawCommand& c : list.commands()) {
            // Blits are what this test takes for texts; other commands, such as backgrounds, may
            // reach the edges.
            if (c.kind != pb::DrawCommand::Kind::Blit) continue;
            ++texts;
            EXPECT_GE(c.x0, 24.0f) << "a text reaches the left edge";
            EXPECT_LE(c.x1, 1080.0f - 24.0f) << "a text reaches the right edge";
        }
        // Guards against a screen that draws few or no texts, for which the loop above would check
        // next to nothing.
        EXPECT_GE(texts, 4);
        EXPECT_FALSE(ended);
    }
    pb::log::setLevel(pb::log::Level::Info);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AdScreenTexts, ::testing::Values("zh", "en"),
                         [](const auto& info) {
                             return std::string(info.param) == "en" ? "English" : "Chinese";
                         });

// Raises the stage one step at a time with a frame after each, so the game can react to every
// stage on the way. A stage already reached is left alone.
void completeTutorialStages(Screens&, int stage) {
    TutorialManager* tutorial = pb::engine().findObjectOfType<TutorialManager>();
    ASSERT_TRUE(tutorial);
    while (tutorial->stage < stage) {
        tutorial->IncreaseStage();
        pb::engine().frame(kFrame);
    }
}

// The list is built before any scene exists, so whatever needs the running game sits inside a
// function that the test calls later.
std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> cases = {
        {"PlayScreen", false, {}, textkeys::kStageCaption},
        {"TapToPlay", false, {}, textkeys::kTapToPlay},
        {"TutorialRope", true, {}, textkeys::kTutorialRope},
        {"TutorialBuyBalls", true, [](Screens& s) { completeTutorialStages(s, 4); },
         textkeys::kTutorialBuyBalls},
        {"TutorialMerge", true, [](Screens& s) { completeTutorialStages(s, 5); },
         textkeys::kTutorialMerge},
        {"TutorialBuyRope", true, [](Screens& s) { completeTutorialStages(s, 6); },
         textkeys::kTutorialBuyRope},
        {"SideOffers", false,
         [](Screens&) {
             for (RT type : {RT::highLevelBall, RT::money, RT::extraBalls, RT::ballClonerRope})
                 PopUpManager::instance.get()->CreateSideButton(type);
         },
         textkeys::kHighLevelBallSide},
        {"MoreSideOffers", false,
         [](Screens&) {
             for (RT type : {RT::doubleIncome, RT::infiniteLoop, RT::rainbowBalls})
                 PopUpManager::instance.get()->CreateSideButton(type);
         }},
        {"WinPanel", false, [](Screens&) { GameManager::instance.get()->CompleteLevel(); },
         textkeys::kWinTitle},
        {"LosePanel", false, [](Screens&) { GameManager::instance.get()->FailLevel(); },
         textkeys::kLoseTitle},
        {"MoneyGift", false,
         [](Screens&) {
             // The reward is chosen first and the success call made directly, so no video has to
             // be played.
             AdManager::instance.get()->currentRewardType = RT::money;
             AdManager::instance.get()->RewardedSucces();
         }},
        {"AdNotReadyNotice", false,
         [](Screens&) {
             // Advertisements are made unavailable before the request, which is what brings up the
             // notice.
             pb::engine().services().localAds()->setModes({pb::AdMode::Never});
             AdManager::instance.get()->RequestRewardedVideo();
         },
         textkeys::kAdNotReady},
        {"SettingsPanel", false, [](Screens& s) { s.clickOn("Canvas/SettingsButton"); },
         textkeys::kSettingsTitle},
    };
    for (const RewardFacts& facts : RewardFacts::all()) {
        // Rewards without a pop-up have no screen to measure.
        if (!facts.hasPopUp) continue;
        std::string name = facts.name;
        // "money" would give the test name PopUpMoney. The cast matters because toupper() is
        // undefined for negative char values.
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        // The function copies the type, as it runs long after this loop. The headline key is kept
        // as a bare pointer, so its string must outlive the tests.
        cases.push_back(
            {"PopUp" + name, false,
             [type = facts.type](Screens&) { PopUpManager::instance.get()->ShowPopUp(type); },
             facts.headline.key});
    }
    return cases;
}

// Each case appears twice, once per language.
std::vector<Shown> everyScreenInBothLanguages() {
    std::vector<Shown> out;
    for (const ScreenCase& c : screenCases())
        for (const char* language : {"zh", "en"}) out.push_back({c, language});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Game, Screens, ::testing::ValuesIn(everyScreenInBothLanguages()),
                         [](const ::testing::TestParamInfo<Shown>& info) {
                             // Gives names such as WinPanelInEnglish, which must be unique across
                             // the list.
                             return info.param.screen.name +
                                    (std::string(info.param.language) == "en" ? "InEnglish"
                                                                              : "InChinese");
                         });

}  // namespace
