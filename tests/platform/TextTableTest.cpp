// The table of the texts a player reads: a text by key in the language shown, its numbered
// places filled, a missing text said once with a safe value, and the texts set by key
// following a change of language.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "pb/core/Engine.h"
#include "pb/ui/Text.h"
#include "pb/ui/TextTable.h"

namespace {

// Checks the text table first on its own and then inside a running engine. The first two tests use
// the small table built here, which has one key with numbered places and one key given only in
// English. The last test fills the engine's own table and watches Text components whose content is
// bound to a key. Each test builds its own table or engine, so a language set in one does not
// carry over to another.
pb::TextTable twoLanguages() {
    pb::TextTable table;
    table.add("greeting", "en", "Hello");
    table.add("greeting", "fr", "Bonjour");
    table.add("count", "en", "{0} of {1} left");
    table.add("count", "fr", "il en reste {0} sur {1}");
    table.add("onlyEnglish", "en", "Only here");
    table.setFallbackLanguage("en");
    return table;
}

TEST(TextTable, GivesTheTextOfTheLanguageShownWithItsPlacesFilled) {
    pb::TextTable table = twoLanguages();
    const std::string args[] = {"3", "10"};
    EXPECT_EQ(table.get("count", args), "3 of 10 left") << "the fallback until one is set";
    table.setLanguage("fr");
    EXPECT_EQ(table.language(), "fr");
    EXPECT_EQ(table.get("greeting"), "Bonjour");
    EXPECT_EQ(table.get("count", args), "il en reste 3 sur 10");
    EXPECT_EQ(table.get("count", "en", args), "3 of 10 left");
    const std::string one[] = {"7"};
    // The French text has two places but one argument: {1} becomes empty and the space before it
    // stays.
    EXPECT_EQ(table.get("count", one), "il en reste 7 sur ") << "a place without an argument";
    // {x} is not a number and the last brace is not closed, so both stay as written. {9} is a
    // numbered place without an argument and vanishes, leaving the two spaces that stood around
    // it.
    EXPECT_EQ(pb::TextTable::fill("{x} {9} {", one), "{x}  {");
    EXPECT_EQ(table.languages(), (std::vector<std::string>{"en", "fr"}));
}

TEST(TextTable, AMissingTextIsSaidOnceAndReadsAsTheFallbackOrNothing) {
    pbtest::CaptureLog log;
    pb::TextTable table = twoLanguages();
    table.setLanguage("fr");
    EXPECT_EQ(table.get("onlyEnglish"), "Only here");
    EXPECT_EQ(table.get("onlyEnglish"), "Only here");
    EXPECT_EQ(table.get("nowhere"), "");
    EXPECT_EQ(table.get("nowhere"), "");
    // Four lookups give two lines, one for each key. The capture takes lines of every level, so an
    // unrelated message would also break this count.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("\"onlyEnglish\""), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[1].find("\"nowhere\""), std::string::npos) << log.lines[1];
}

TEST(TextTable, ATextSetByKeyFollowsTheLanguageAndSetTextLetsItGo) {
    pb::Engine engine;
    engine.texts().add("greeting", "en", "Hello");
    engine.texts().add("greeting", "fr", "Bonjour");
    engine.texts().add("count", "en", "{0} left");
    engine.texts().add("count", "fr", "encore {0}");
    int changes = 0;
    std::string changedTo;
    engine.texts().languageChanged().connect([&](const std::string& code) {
        ++changes;
        changedTo = code;
    });
    pb::Text* greeting = engine.createObject("Greeting")->addComponent<pb::Text>();
    pb::Text* count = engine.createObject("Count")->addComponent<pb::Text>();
    pb::Text* plain = engine.createObject("Plain")->addComponent<pb::Text>();
    greeting->setKey("greeting");
    // The argument is kept with the key: after the switch to French the same "4" is filled into
    // the other text.
    count->setKey("count", {"4"});
    plain->setText("42");
    EXPECT_EQ(greeting->text(), "Hello");
    EXPECT_EQ(count->text(), "4 left");

    engine.texts().setLanguage("fr");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changedTo, "fr");
    EXPECT_EQ(greeting->text(), "Bonjour");
    EXPECT_EQ(count->text(), "encore 4");
    EXPECT_EQ(plain->text(), "42");
    engine.texts().setLanguage("fr");
    EXPECT_EQ(changes, 1) << "the same language is no change";

    // Setting a text directly drops the key, so the switch back to English below changes the keyed
    // count but leaves this one alone.
    greeting->setText("Salut");
    EXPECT_TRUE(greeting->key().empty());
    engine.texts().setLanguage("en");
    EXPECT_EQ(greeting->text(), "Salut");
    EXPECT_EQ(count->text(), "4 left");
}

}  // namespace
