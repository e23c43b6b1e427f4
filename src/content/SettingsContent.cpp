// The settings: the cog in the top-right corner of the play screen, above the end of the
// stage bar and clear of the level, the money, the boost countdown and the board, and the
// panel it opens.
#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "flow/SettingsPanel.h"
#include "flow/TextKeys.h"
#include "pb/core/Engine.h"
#include "pb/ui/Button.h"
#include "pb/ui/Image.h"

namespace content {

namespace {

using pb::Color;

constexpr float kRowLabelSize = 54;
constexpr float kButtonTextSize = 46;

pb::Button* button(pb::GameObject* go, Color color) {
    ui::image(go, "button", color);
    return go->addComponent<pb::Button>();
}

// A labelled switch: the label on the left of the card, its button on the right.
SettingsPanel::Toggle toggleRow(pb::Transform* card, const char* name, const char* label, float y,
                                SettingsPanel* settings, void (SettingsPanel::*action)()) {
    auto* labelObject =
        ui::rect(std::string(name) + "Label", card, {0.5f, 0.5f}, {-170, y}, {420, 110});
    ui::keyedText(labelObject, label, kRowLabelSize, Color::white(), {}, pb::HAlign::Left);
    auto* b = ui::rect(std::string(name) + "Toggle", card, {0.5f, 0.5f}, {230, y}, {250, 110});
    button(b, settings->onColor)->onClick.addListener(settings, action);
    auto* state = ui::rect("State", b->transform(), {0.5f, 0.5f}, {0, 0}, {230, 100});
    SettingsPanel::Toggle toggle;
    toggle.back = b->getComponent<pb::Image>();
    toggle.state = ui::keyedText(state, textkeys::kSettingsOff, kButtonTextSize, Color::white());
    return toggle;
}

}  // namespace

void buildSettings(const PlaySceneContext& scene) {
    auto* root = ui::canvas("SettingsCanvas", kSettingsOrder);
    auto* settings = root->addComponent<SettingsPanel>();

    // The cog: a small button of the play screen.
    auto* cog = ui::rect("SettingsButton", scene.canvas, {1, 1}, {-80, -72}, {100, 100});
    button(cog, palette::kButton)->onClick.addListener(settings, &SettingsPanel::Open);
    auto* icon = ui::rect("Icon", cog->transform(), {0.5f, 0.5f}, {0, 0}, {72, 72});
    ui::image(icon, "icon_gear", Color::white(), false);

    // The panel: a backdrop that takes every press, the card and its rows.
    auto* panel = ui::screenFill("SettingsPanel", root->transform());
    ui::image(panel, "dim", {0.03f, 0.02f, 0.09f, 0.7f});
    settings->panel = panel;
    auto* card = ui::rect("Card", panel->transform(), {0.5f, 0.5f}, {0, 40}, {860, 1040});
    ui::image(card, "panel", palette::kPanel);
    pb::Transform* c = card->transform();
    auto* title = ui::rect("Title", c, {0.5f, 1}, {0, -100}, {780, 130});
    ui::keyedText(title, textkeys::kSettingsTitle, 80, palette::kGold);

    settings->sound =
        toggleRow(c, "Sound", textkeys::kSettingsSound, 250, settings, &SettingsPanel::ToggleSound);
    settings->music =
        toggleRow(c, "Music", textkeys::kSettingsMusic, 110, settings, &SettingsPanel::ToggleMusic);
    settings->vibration = toggleRow(c, "Vibration", textkeys::kSettingsVibration, -30, settings,
                                    &SettingsPanel::ToggleVibration);

    // The language: its label over the two choices, each written in its own language.
    auto* languageLabel = ui::rect("LanguageLabel", c, {0.5f, 0.5f}, {0, -150}, {780, 90});
    ui::keyedText(languageLabel, textkeys::kSettingsLanguage, kRowLabelSize, Color::white());
    struct Choice {
        const char* name;
        const char* key;
        float x;
        void (SettingsPanel::*action)();
        pb::Ref<pb::Image>* back;
    };
    const Choice choices[] = {
        {"Chinese", textkeys::kSettingsChinese, -180, &SettingsPanel::ChooseChinese,
         &settings->chineseBack},
        {"English", textkeys::kSettingsEnglish, 180, &SettingsPanel::ChooseEnglish,
         &settings->englishBack},
    };
    for (const Choice& choice : choices) {
        auto* b = ui::rect(choice.name, c, {0.5f, 0.5f}, {choice.x, -270}, {320, 110});
        button(b, settings->offColor)->onClick.addListener(settings, choice.action);
        *choice.back = b->getComponent<pb::Image>();
        auto* label = ui::rect("Label", b->transform(), {0.5f, 0.5f}, {0, 0}, {300, 100});
        ui::keyedText(label, choice.key, kButtonTextSize, Color::white());
    }

    auto* close = ui::rect("CloseButton", c, {0.5f, 0}, {0, 110}, {420, 130});
    button(close, palette::kButton)->onClick.addListener(settings, &SettingsPanel::Close);
    auto* closeLabel = ui::rect("Label", close->transform(), {0.5f, 0.5f}, {0, 0}, {400, 120});
    ui::keyedText(closeLabel, textkeys::kSettingsClose, 56, Color::white());
    panel->setActive(false);
}

}  // namespace content
