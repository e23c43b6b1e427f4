/*
 * Keeps a label's text as a key with arguments and looks it up lazily, again only when the table's
 * version differs from the one last used.
 */
#include "pb/ui/Text.h"

#include "pb/core/Engine.h"
#include "pb/ui/TextTable.h"

namespace pb {

void Text::setKey(std::string key, std::vector<std::string> args) {
    key_ = std::move(key);
    args_ = std::move(args);
    resolvedVersion_ = 0;
    if (key_.empty()) text_.clear();
}

void Text::resolve() const {
    const Engine* running = Engine::current();
    // Without a running engine the text and its remembered version stay as they are.
    if (!running) return;
    const TextTable& table = running->texts();
    if (resolvedVersion_ == table.version()) return;
    resolvedVersion_ = table.version();
    text_ = table.get(key_, args_);
}

}  // namespace pb
