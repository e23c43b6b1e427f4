// Every text the player reads, in Chinese (the game's own language, shown by default) and in
// English, one row a text.
#pragma once

#include <span>

namespace pb {
class TextTable;
}

namespace content {

struct GameText {
    const char* key;
    const char* chinese;
    const char* english;
};

std::span<const GameText> gameTexts();
// Adds every row to `table`, with Chinese as the language a missing text falls back to.
void addGameTexts(pb::TextTable& table);

}  // namespace content
