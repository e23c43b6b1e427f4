// The money display: the short money format (thresholds, decimals per suffix, rounding, plain
// small values), the earn indicator, the floating notice and the level label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "PlaySceneFixture.h"

#include "content/GameTexts.h"
#include "economy/EarnIndicator.h"
#include "economy/FormatCash.h"
#include "economy/ScreenTextManager.h"
#include "economy/TextManager.h"
#include "flow/SavedKeys.h"
#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/render/TextMesh.h"
#include "pb/services/Services.h"
#include "pb/ui/Text.h"

namespace {

struct Case {
    double value;
    const char* text;
};

TEST(FormatCash, TableOfThresholdsAndRounding) {
    // The suffix is chosen from the exact value, then the scaled number is rounded and trailing
    // zeros are dropped: 99999 becomes 99.999, rounds to 100.0 and reads 100K. AA is the last
    // suffix, so 1e18 grows to 1000AA. Negative amounts get no suffix however large they are.
    const Case cases[] = {
        // Below 1,000: whole, including negatives.
        {0, "0"},
        {5, "5"},
        {999, "999"},
        {-5, "-5"},
        {-5000, "-5000"},
        {-2e9, "-2000000000"},
        // K always keeps one decimal.
        {1000, "1K"},
        {1005, "1K"},
        {1050, "1.1K"},
        {1150, "1.2K"},  // 1.15 has no exact double; its 15-digit form rounds up
        {1250, "1.3K"},  // half away from zero, not to even
        {1500, "1.5K"},
        {2250, "2.3K"},
        {12345, "12.3K"},
        {99999, "100K"},
        {100000, "100K"},
        {123456, "123.5K"},
        {999999, "1000K"},  // decided on the value, rounded afterwards
        // M keeps two decimals up to 10^8.
        {1000000, "1M"},
        {1015000, "1.02M"},  // 1.015 lies just below in binary
        {1234567, "1.23M"},
        {3932160, "3.93M"},
        {12345678, "12.35M"},
        {99999999, "100M"},
        {100000000, "100M"},
        {123456789, "123.5M"},
        {131072000, "131.1M"},
        // B: two decimals below 10 units, one from 10 on.
        {1e9, "1B"},
        {2e9, "2B"},
        {2147483647, "2.15B"},
        {2621440000, "2.62B"},
        {9999999999, "10B"},
        {1e10, "10B"},
        {12345678901, "12.3B"},
        // BB and AA.
        {1e12, "1BB"},
        {1.5e12, "1.5BB"},
        {1.234e12, "1.23BB"},
        {1.5e13, "15BB"},
        {1e15, "1AA"},
        {1.234e15, "1.23AA"},
        {1e16, "10AA"},
        {1.25e17, "125AA"},
        {1e18, "1000AA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCashText(c.value), c.text) << "value " << std::to_string(c.value);
        // The pop-up manager has its own entry point for the format, and both must give the same
        // text for each value.
        EXPECT_EQ(PopUpManager::FormatCash(c.value), c.text);
    }
}

TEST(FormatCash, AnyDoubleGivesText) {
    // Below 1,000 a fraction is kept as it is and not rounded to a whole number.
    EXPECT_EQ(FormatCashText(12.5), "12.5");
    EXPECT_EQ(FormatCashText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_FALSE(FormatCashText(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(FormatCashText(-std::numeric_limits<double>::infinity()).empty());
    // The largest double is about 1.8e308; divided by 1e15 it still has 294 digits before the
    // suffix. The length check catches a result cut off by a buffer of fixed size.
    const std::string huge = FormatCashText(std::numeric_limits<double>::max());
    EXPECT_TRUE(huge.size() > 290 && huge.ends_with("AA")) << huge;
}

constexpr double kFrame = 1.0 / 60.0;

TEST(EarnIndicator, ATripledEarningRisesInItsColourAndGoes) {
    pb::Engine engine;
    pb::prefs().setInt(keys::kTutorial, 1);
    pb::GameObject* go = engine.createObject("Indicator");
    go->transform()->setPosition({2, 3, -1});
    pb::TextMesh* text = go->addComponent<pb::TextMesh>();
    EarnIndicator* indicator = go->addComponent<EarnIndicator>();
    indicator->myTMP = text;
    indicator->value = 120;
    indicator->Set3xColor();
    EXPECT_EQ(text->color(), indicator->color3X);
    // The indicator removes its own object, so this Ref tells whether the raw pointers may still
    // be used. The checks that follow them come after the ASSERT on it.
    pb::Ref<pb::GameObject> ref(go);

    engine.frame(kFrame);
    EXPECT_EQ(text->text(), "120");
    engine.runFor(1.4);
    ASSERT_TRUE(ref.get());
    // In about 1.4 s the object rises one unit, from y = 3 to nearly 4, while x stays put.
    EXPECT_NEAR(go->transform()->position().y, 4, 0.05);
    EXPECT_NEAR(go->transform()->position().x, 2, 1e-5);
    EXPECT_LT(text->color().a, 0.05f);
    // Setting alpha to 1 on both sides compares the colour alone: the fade may change only the
    // transparency.
    EXPECT_EQ(text->color().withAlpha(1), indicator->color3X.withAlpha(1));
    engine.runFor(0.2);
    EXPECT_FALSE(ref.get());
}

TEST(EarnIndicator, LargeAmountsUseTheShortFormat) {
    pb::Engine engine;
    pb::GameObject* go = engine.createObject("Indicator");
    pb::TextMesh* text = go->addComponent<pb::TextMesh>();
    EarnIndicator* indicator = go->addComponent<EarnIndicator>();
    indicator->myTMP = text;
    indicator->value = 262144;
    engine.frame(kFrame);
    // 262144 / 1000 is 262.144, which the one decimal of the K range turns into 262.1.
    EXPECT_EQ(text->text(), "262.1K");
}

// The text sits on a child and is not handed to the manager, which has to find it. The unusual
// height and the scale of 2 are the resting values that the tests measure against, and the first
// frame runs before any notice is created.
struct Notice {
    Notice() {
        pb::prefs().setInt(keys::kTutorial, 1);
        pb::GameObject* root = engine.createObject("Notice");
        pb::GameObject* child = engine.createObject("Text", root->transform());
        child->transform()->setPosition({540, 1000, 0});
        child->transform()->setLocalScale({2, 2, 2});
        text = child->addComponent<pb::Text>();
        notices = root->addComponent<ScreenTextManager>();
        engine.frame(kFrame);
    }
    pb::Engine engine;
    pb::Text* text = nullptr;
    ScreenTextManager* notices = nullptr;
};

TEST(ScreenText, ANoticePopsInRisesAndFades) {
    Notice n;
    EXPECT_TRUE(ScreenTextManager::instance.refersTo(n.notices));
    n.notices->CreateText("Ad not ready!", false);
    EXPECT_EQ(n.text->text(), "Ad not ready!");
    // The notice starts fully transparent within the call itself, before any frame has run.
    EXPECT_EQ(n.text->color().a, 0.0f);
    n.engine.runFor(0.8);
    EXPECT_FLOAT_EQ(n.text->color().a, 1.0f);
    // The text ends 200 above its resting height of 1000. Its scale returns to the child's own 2,
    // not to 1.
    EXPECT_NEAR(n.text->transform()->position().y, 1200, 1e-3);
    EXPECT_NEAR(n.text->transform()->localScale().x, 2, 1e-3);
    n.engine.runFor(0.4);  // still within its reading time
    EXPECT_FLOAT_EQ(n.text->color().a, 1.0f);
    n.engine.runFor(1.5);
    EXPECT_FLOAT_EQ(n.text->color().a, 0.0f);
}

TEST(ScreenText, ASecondNoticeCancelsTheFirstsFadeOut) {
    Notice n;
    n.notices->CreateText("first", false);
    n.engine.runFor(1.0);  // the first is waiting to fade
    n.notices->CreateText("second", false);
    // The second notice starts from the resting height again. If it started where the first one
    // stopped, at 1200, each notice in a row would climb higher.
    EXPECT_NEAR(n.text->transform()->position().y, 1000, 1e-3);
    // The second is read from 0.7 s to 1.3 s after it started: fully visible throughout.
    n.engine.runFor(1.2);
    EXPECT_EQ(n.text->text(), "second");
    EXPECT_FLOAT_EQ(n.text->color().a, 1.0f);
    n.engine.runFor(1.3);
    EXPECT_FLOAT_EQ(n.text->color().a, 0.0f);
}

TEST(ScreenText, ATutorialTextStaysUntilDeleted) {
    Notice n;
    n.notices->CreateText("drag the rope", true);
    // Five seconds is well beyond the 2.7 s after which an ordinary notice has faded, so the text
    // stays because of the flag.
    n.engine.runFor(5);
    EXPECT_FLOAT_EQ(n.text->color().a, 1.0f);
    n.notices->DeleteText();
    n.engine.runFor(0.5);
    EXPECT_FLOAT_EQ(n.text->color().a, 0.0f);
}

TEST(TextManager, ShowsTheLevelNumber) {
    pb::Engine engine;
    // The word in front of the number comes from the engine's text table, which has to be filled
    // before the label is written.
    content::addGameTexts(engine.texts());
    pb::prefs().setInt(keys::kTutorial, 1);
    pb::prefs().setInt(keys::kSceneSaved, 7);
    TextManager* label = engine.createObject("Level")->addComponent<TextManager>();
    pb::Text* text = engine.createObject("LevelText")->addComponent<pb::Text>();
    label->levelText = text;
    engine.frame(kFrame);
    EXPECT_EQ(text->text(), "Level 7");
}

// The decimal separator of the short money format is the player's locale's, as the environment
// names it when the game starts.
struct LocaleCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    const char* locale;  // LC_ALL; null: no locale set at all
    const char* expected;
};
// GoogleTest uses this to print the parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class MoneyFormatLocale : public gametest::PlayScene,
                          public ::testing::WithParamInterface<LocaleCase> {
protected:
    // LC_ALL outranks LC_NUMERIC, which outranks LANG. All three are cleared, so a setting of the
    // machine cannot leak into a case.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};

    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An optional keeps an unset variable apart from one set to an empty string, so each
            // can be put back as it was.
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (const char* locale = GetParam().locale) {
            if (!localeInstalled(locale))
                GTEST_FAIL() << "the locale " << locale << " is not installed (scripts/setup "
                             << "generates it)";
            setenv("LC_ALL", locale, 1);
        }
        // The scene starts only now because the locale is taken from the environment at start-up;
        // a variable set later would have no effect.
        PlayScene::SetUp();
    }
    void TearDown() override {
        PlayScene::TearDown();
        // saved_ follows the order of kVariables, so one index serves both. SetUp() fills it
        // before it can fail on a missing locale, and GoogleTest still calls TearDown() after such
        // a failure.
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    void seed(pb::PreferenceStore& store) override {
        PlayScene::seed(store);
        // Written after the base values so that it replaces any money set there. 1200 is 1.2K, an
        // amount that needs a decimal separator.
        store.setInt(keys::kMoney, 1200);
    }
    static bool localeInstalled(const char* name) {
        try {
            // The constructor throws when the system does not know the name, and that is the whole
            // test; the object itself is not used.
            std::locale probe(name);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    std::vector<std::optional<std::string>> saved_;
};

TEST_P(MoneyFormatLocale, TheDecimalSeparatorIsTheLocales) {
    EXPECT_EQ(PopUpManager::FormatCash(1200), GetParam().expected);
    // The label must show the separator as well, which proves that the running scene uses the same
    // format and not only the direct call.
    EXPECT_EQ(money()->moneyText.get()->text(), GetParam().expected);
    // Whole amounts have no separator to write.
    EXPECT_EQ(PopUpManager::FormatCash(4000), "4K");
}

INSTANTIATE_TEST_SUITE_P(Locales, MoneyFormatLocale,
                         ::testing::Values(LocaleCase{"GermanWritesAComma", "de_DE.UTF-8", "1,2K"},
                                           LocaleCase{"NoLocaleWritesAPoint", nullptr, "1.2K"},
                                           LocaleCase{"TheCLocaleWritesAPoint", "C", "1.2K"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
