/*
 * Connects the panel's buttons to the stored settings. A switch or language press writes through
 * Settings and then calls Refresh, which reads everything back and repaints, so the panel keeps no
 * copy of a setting and a refused write is not shown as accepted. Each engine reference is checked
 * before use, so an empty one is skipped.
 */
#include "flow/SettingsPanel.h"

#include "flow/Settings.h"
#include "flow/TextKeys.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

namespace {

void show(const SettingsPanel::Toggle& toggle, bool on, pb::Color onColor, pb::Color offColor) {
    if (pb::Image* back = toggle.back.get()) back->setColor(on ? onColor : offColor);
    if (pb::Text* state = toggle.state.get())
        state->setKey(on ? textkeys::kSettingsOn : textkeys::kSettingsOff);
}

}  // namespace

void SettingsPanel::Start() {
    Refresh();
}

bool SettingsPanel::isOpen() const {
    const pb::GameObject* p = panel.get();
    return p && p->activeSelf();
}

void SettingsPanel::Open() {
    // Refreshed before the panel turns active, so that it does not appear with values from before
    // the store last changed.
    Refresh();
    if (pb::GameObject* p = panel.get()) p->setActive(true);
}

void SettingsPanel::Close() {
    if (pb::GameObject* p = panel.get()) p->setActive(false);
}

void SettingsPanel::ToggleSound() {
    Settings::setSoundOn(!Settings::soundOn());
    Refresh();
}

void SettingsPanel::ToggleMusic() {
    Settings::setMusicOn(!Settings::musicOn());
    Refresh();
}

void SettingsPanel::ToggleVibration() {
    Settings::setVibrationOn(!Settings::vibrationOn());
    Refresh();
}

void SettingsPanel::ChooseChinese() {
    Settings::setLanguage(Settings::kChinese);
    Refresh();
}

void SettingsPanel::ChooseEnglish() {
    Settings::setLanguage(Settings::kEnglish);
    Refresh();
}

void SettingsPanel::Refresh() {
    show(sound, Settings::soundOn(), onColor, offColor);
    show(music, Settings::musicOn(), onColor, offColor);
    show(vibration, Settings::vibrationOn(), onColor, offColor);
    // Any language but English lights the Chinese button, so the two are not lit together.
    const bool english = Settings::language() == Settings::kEnglish;
    if (pb::Image* back = chineseBack.get()) back->setColor(english ? offColor : onColor);
    if (pb::Image* back = englishBack.get()) back->setColor(english ? onColor : offColor);
}
