// The settings panel: opened from the small cog on the play screen, it turns the sound, the
// music and the vibration on and off, chooses the language of the texts and closes again.
// Every choice is written at once (Settings) and the panel shows what the store holds. While
// it is open its backdrop covers the screen, so presses reach neither the board nor the shop.
#pragma once

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/math/Vector.h"

namespace pb {
class Image;
class Text;
}  // namespace pb

class SettingsPanel : public pb::Behaviour<SettingsPanel> {
public:
    // One switch of the panel: its button's picture and its text ("On"/"Off").
    struct Toggle {
        pb::Ref<pb::Image> back;
        pb::Ref<pb::Text> state;
    };

    pb::Ref<pb::GameObject> panel;  // the backdrop with the card; inactive while closed
    Toggle sound, music, vibration;
    pb::Ref<pb::Image> chineseBack, englishBack;
    pb::Color onColor{0.25f, 0.74f, 0.35f, 1};
    pb::Color offColor{0.45f, 0.45f, 0.55f, 1};

    void Start() override;

    bool isOpen() const;
    void Open();
    void Close();
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    void ChooseChinese();
    void ChooseEnglish();

private:
    // Shows the settings as the store holds them.
    void Refresh();
};
