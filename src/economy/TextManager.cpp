/*
 * Writes the level label once at start, with the index from loadLastIndex() as the key's argument.
 */
#include "economy/TextManager.h"

#include <string>

#include "flow/SceneManagement.h"
#include "flow/TextKeys.h"
#include "pb/ui/Text.h"

void TextManager::Start() {
    if (pb::Text* text = levelText.get())
        text->setKey(textkeys::kLevelLabel, {std::to_string(SceneManagement::loadLastIndex())});
}
