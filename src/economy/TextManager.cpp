#include "economy/TextManager.h"

#include <string>

#include "flow/SceneManagement.h"
#include "pb/ui/Text.h"

void TextManager::Start() {
    if (pb::Text* text = levelText.get())
        text->setText("Level " + std::to_string(SceneManagement::loadLastIndex()));
}
