#include "ui/help/HelpModel.h"

#include <gtest/gtest.h>

#include <QHash>

#include "support/Printers.h"

using namespace tessora;

namespace {

HelpSpan quotedCommand(const QString& text, const QString& shortcut) {
    HelpSpan span;
    span.kind = HelpSpan::Kind::menuCommand;
    span.text = text;
    span.command = {"Datei", "Dateien importieren …", shortcut};
    return span;
}

// Words spread over every kind of text a topic has.
HelpTopic fixture() {
    return {"backup-guide",
            "Sicherung",
            "externaldrive",
            "Schützt die Bibliothek vor Verlust.",
            {
                {"Kündigung und Verträge",
                 {HelpBlock::text("Ein Absatz über Ordner."),
                  HelpBlock::steps({"Zielordner wählen", "Kopie prüfen"}),
                  HelpBlock::bullets({"Laufwerk anschließen", "Festplatte"})}},
                {"Weiteres",
                 {rows({{"name:vertrag", "Sucht im Namen."}, {"tag:steuer", "Nur Stichwörter."}}),
                  HelpBlock::tip("Hinweis zum Zeitplan."), HelpBlock::warning("Achtung, Datenverlust!"),
                  HelpBlock::text({"Mit ", quotedCommand("Strg+O", "Strg+O"), " importieren."})}},
            }};
}

}  // namespace

TEST(HelpSearch, MatchesEveryWordSomewhereInTheTopicIgnoringCaseAndAccents) {
    const HelpTopic topic = fixture();
    const struct {
        const char* query;
        bool matches;
    } cases[] = {
        {"", true},
        {"   \t ", true},
        {"\n", true},
        {"Sicherung", true},  // title
        {"verlust", true},    // intro, lower case
        {"VERTRÄGE", true},   // heading, upper case
        {"kundigung", true},  // typed without the umlaut
        {"KÜNDIGUNG", true},
        {"zielordner prüfen", true},  // two step items
        {"anschließen festplatte", true},
        {"ordner zeitplan verlust", true},  // words from different sections
        {"ordner zahnarzt", false},         // one word found nowhere
        {"platt", true},                    // inside a longer word
        {"name:vertrag", true},             // table key
        {"stichwörter", true},              // table value
        {"hinweis", true},                  // tip
        {"achtung", true},                  // warning
        {"strg+o", true},                   // a quoted shortcut
        {"guide", false},                   // only in the id
        {"externaldrive", false},           // only in the symbol
        {"  ordner \n\n  zeitplan  ", true},
        {"prüfen zielordner", true},  // order does not matter
    };
    for (const auto& c : cases) EXPECT_EQ(topic.matches(QString::fromUtf8(c.query)), c.matches) << c.query;
}

TEST(HelpSearch, WordsOfOneTableRowAndOfNeighbouringItemsAreSeparatedByBlanks) {
    const HelpTopic topic = fixture();
    EXPECT_TRUE(topic.matches("vertrag sucht"));
    EXPECT_FALSE(topic.matches("vertragsucht"));
    EXPECT_FALSE(topic.matches("wählenkopie"));
}

TEST(HelpValues, CompareAndHashByEveryField) {
    const HelpTopic topic = fixture();
    EXPECT_EQ(topic, fixture());
    EXPECT_EQ(qHash(topic), qHash(fixture()));

    // Same text for the reader, but another quoted shortcut behind it.
    HelpTopic otherShortcut = fixture();
    otherShortcut.sections[1].blocks[3] =
        HelpBlock::text({"Mit ", quotedCommand("Strg+O", "Strg+P"), " importieren."});
    EXPECT_EQ(otherShortcut.sections[1].blocks[3].items[0].plain(),
              topic.sections[1].blocks[3].items[0].plain());
    EXPECT_NE(otherShortcut, topic);

    // Steps and bullets with the same items are different blocks.
    EXPECT_NE(HelpBlock::steps({"a", "b"}), HelpBlock::bullets({"a", "b"}));
    EXPECT_NE(qHash(HelpBlock::tip("x")), qHash(HelpBlock::warning("x")));

    HelpTopic otherSymbol = fixture();
    otherSymbol.symbol = "folder";
    EXPECT_NE(otherSymbol, topic);
}
