// The one floating notice of the screen ("Ad not ready!").
#pragma once

#include <string>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class Text;
}

class ScreenTextManager : public pb::Behaviour<ScreenTextManager> {
public:
    static inline pb::Ref<ScreenTextManager> instance;
    pb::Ref<pb::Text> myText;
    pb::Vec3 textScale;
    pb::Vec3 textPos;

    void Awake() override;
    void Start() override;
    void CreateText(std::string text, bool isTutorialText);
    // The same with a text of the game's texts by key, which follows the language shown.
    void CreateTextOf(const char* key, bool isTutorialText);
    void DeleteText();

private:
    // Finds the text and remembers its scale and position.
    void capture();
    // Pops the label up, holds it and fades it (a tutorial text stays).
    void show(bool isTutorialText);
    bool captured_ = false;
};
