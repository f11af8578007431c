/*
 * Holds the manual's content to texts written out here. Small helpers flatten a topic, either to
 * its structure (headings, block kinds and table keys) or to its running text, and the tests
 * compare the resulting strings, so a mismatch prints in readable form. Content comes from two
 * sources: helpContent builds a manual from facts chosen here, which makes the library folder and
 * the update host predictable, while HelpLibrary gives the ready manual that the order, search and
 * shortcut tests read. Adding, moving or renaming a section or a table row therefore means
 * changing the expected lists too.
 */
#include "ui/help/HelpContent.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QRegularExpression>
#include <QSet>

#include "support/Printers.h"
#include "ui/window/Commands.h"
#include "ui/window/ShortcutText.h"

using namespace tessora;

namespace {

// The second value is the host asked for updates; left empty, it gives the manual of a build that
// does not check for them.
const HelpFacts withoutUpdates{"~/Documents/tessora", ""};
// The folder differs from the one above as well, so a folder fixed in the wording instead of taken
// from the facts would show.
const HelpFacts withUpdates{"~/Dokumente/tessora", "updates.tessora.example"};

// Shortens a block to its kind and its size or keys: three steps give "steps(3)", a table with the
// keys a and b gives "table[a|b]". The wording of items and row values does not appear, so
// rewording them leaves the outline unchanged.
QString kinds(const HelpBlock& block) {
    switch (block.kind) {
        case HelpBlock::Kind::text:
            return "text";
        case HelpBlock::Kind::steps:
            return QString("steps(%1)").arg(block.items.size());
        case HelpBlock::Kind::bullets:
            return QString("bullets(%1)").arg(block.items.size());
        case HelpBlock::Kind::tip:
            return "tip";
        case HelpBlock::Kind::warning:
            return "warning";
        case HelpBlock::Kind::table: {
            QStringList keys;
            // The plain text of a key includes a shortcut quoted in it, as in "Dateien importieren
            // (Strg+O)", so a changed shortcut changes the outline too.
            for (const HelpRow& row : block.rows) keys.append(row.key.plain());
            return "table[" + keys.join('|') + "]";
        }
    }
    // Reached only by a value outside the enumerators above. Without a default label, a compiler
    // that warns about unhandled enumerators can point out a newly added kind.
    return {};
}

// Each section as its heading and the kinds of its blocks, tables with their keys.
QStringList outline(const HelpTopic& topic) {
    QStringList result;
    for (const HelpSection& section : topic.sections) {
        QStringList blocks;
        for (const HelpBlock& block : section.blocks) blocks.append(kinds(block));
        // A heading "Aufbau" over a table and a warning becomes "Aufbau: table[…] warning". A
        // section without blocks would still be listed, with nothing after the colon.
        result.append(section.heading.plain() + ": " + blocks.join(' '));
    }
    return result;
}

// Flattens the groups in order. The topics are copied into the result, so it stays usable after
// the temporary manual that callers pass in is gone.
QList<HelpTopic> allTopics(const QList<HelpGroup>& groups) {
    QList<HelpTopic> result;
    for (const HelpGroup& group : groups) result.append(group.topics);
    return result;
}

// The result refers into the list passed in, which has to outlive it; callers that keep the
// reference need a list that stays alive.
const HelpTopic& topicWithID(const QList<HelpTopic>& topics, const QString& id) {
    for (const HelpTopic& topic : topics)
        if (topic.id == id) return topic;
    // An empty topic returned here would let the checks for absent text pass unnoticed. The
    // exception instead fails the running test and ends it.
    throw std::runtime_error("no topic " + id.toStdString());
}

// Joins the intro, the items and the table rows. The title and the section headings are left out,
// so checks on this text say nothing about them.
QString allText(const HelpTopic& topic) {
    QStringList texts{topic.intro.plain()};
    for (const HelpSection& section : topic.sections)
        for (const HelpBlock& block : section.blocks) {
            for (const HelpText& item : block.items) texts.append(item.plain());
            // A row is one line with a blank between key and value. The line breaks between
            // entries keep a searched phrase from matching across two of them.
            for (const HelpRow& row : block.rows) texts.append(row.key.plain() + " " + row.value.plain());
        }
    return texts.join('\n');
}

}  // namespace

TEST(HelpContent, FourGroupsOfFifteenTopicsInOrder) {
    const QList<HelpGroup>& groups = HelpLibrary::groups();
    QStringList outlineOfGroups;
    // One line for each group, so a topic that moves to another group or another place within its
    // group changes the result.
    for (const HelpGroup& group : groups) {
        QStringList ids;
        for (const HelpTopic& topic : group.topics) ids.append(topic.id);
        outlineOfGroups.append(group.id + " " + group.title + ": " + ids.join(' '));
    }
    EXPECT_EQ(outlineOfGroups, QStringList({
                                   "start Einstieg: first-steps library window",
                                   "work Arbeiten: import filing organizing search pdf",
                                   "data Daten: trash backup migration",
                                   "reference Nachschlagen: settings shortcuts problems about",
                               }));

    QStringList topics;
    QSet<QString> ids;
    // The flat list must hold the same topics in the same order as the groups above, 3 + 5 + 3 +
    // 4, here with their titles and symbols.
    for (const HelpTopic& topic : HelpLibrary::topics()) {
        topics.append(topic.id + " " + topic.title + " " + topic.symbol);
        ids.insert(topic.id);
        EXPECT_FALSE(topic.intro.plain().isEmpty()) << topic.id.toStdString();
    }
    EXPECT_EQ(topics, QStringList({
                          "first-steps Erste Schritte flag.checkered",
                          "library Die Bibliothek folder",
                          "window Das Fenster macwindow",
                          "import Import tray.and.arrow.down",
                          "filing Posteingang und Ablage wand.and.stars",
                          "organizing Ordnen und beschriften tag",
                          "search Suchen magnifyingglass",
                          "pdf PDF und Texterkennung text.viewfinder",
                          "trash Duplikate und Papierkorb trash",
                          "backup Sicherung und Export externaldrive",
                          "migration Datenübernahme arrow.down.doc",
                          "settings Einstellungen gearshape",
                          "shortcuts Tastenkürzel keyboard",
                          "problems Häufige Probleme questionmark.diamond",
                          "about Beta, Updates, Datenschutz info.circle",
                      }));
    // The set drops repeats, so fifteen entries from fifteen topics mean that no id occurs twice.
    // Of two topics with one id, topicWithID would find only the first.
    EXPECT_EQ(ids.size(), 15);
}

TEST(HelpContent, SectionsAndBlocksOfEveryTopic) {
    // Built without an update host, so the first table of the settings topic has three rows; the
    // fourth row is checked in a test of its own.
    const QList<HelpTopic> topics = allTopics(helpContent(withoutUpdates));
    const std::pair<const char*, QStringList> expected[] = {
        {"first-steps",
         {"1. Bibliothek anlegen: steps(3) tip", "2. Gruppen anlegen: text",
          "3. Dokumente importieren: text warning", "4. Ablegen und lernen lassen: steps(3) tip",
          "5. Sicherung einrichten: text"}},
        {"library",
         {"Aufbau: table[tessora.sqlite|Files/|Import/] warning", "Speicherort: bullets(3)",
          "Wechseln und umziehen: text steps(4)"}},
        {"window",
         {"Seitenleiste: table[Posteingang|Alle Dokumente|Zuletzt "
          "hinzugefügt|Papierkorb|Gruppen|Importordner|"
          "Stichwörter]",
          "Liste und Vorschau: bullets(4)"}},
        {"import",
         {"Wege: table[Importordner|Dateien importieren (Strg+O)|Ordner importieren (Strg+Umschalt+O)|Drag & "
          "Drop] "
          "text",
          "Dateien, die noch geschrieben werden: bullets(4)", "Originale und Duplikate: warning bullets(2)",
          "Dateitypen: text tip"}},
        {"filing",
         {"Vorschläge: bullets(4)", "Weitere Wege zum Ablegen: bullets(4) tip", "Automatisch ablegen: text",
          "Feste Regeln: text", "Was gelernt wird: text"}},
        {"organizing",
         {"Gruppen: bullets(3)",
          "Informationsbereich: table[Name|Stichwörter|Kommentar|Bewertung|Dokumentdaten|Text|Aktionen] "
          "text"}},
        {"search",
         {"Suchsyntax: table[strom rechnung|strom OR gas|rechnung "
          "-mahnung|name:vertrag|text:kündigung|tag:steuer] "
          "text",
          "Ergebnisse: bullets(4) tip"}},
        {"pdf",
         {"Texterkennung (OCR): bullets(8) warning",
          "Werkzeuge über der PDF-Vorschau: table[Lesezeichen|Lesemodus|Markieren|Notiz|Zoom] text"}},
        {"trash", {"Duplikate: text", "Papierkorb: bullets(3) warning"}},
        {"backup",
         {"Sicherung erstellen (Strg+Umschalt+B): steps(2) text", "Wiederherstellen: steps(3)",
          "Prüfen und exportieren: table[Integrität prüfen|Bibliothek exportieren …]",
          "Sicherung von Hand: text"}},
        {"migration",
         {"Direkte Übernahme: steps(4) text tip", "Freigabe verweigert?: text", "Alternative: text"}},
        {"settings",
         {"Allgemein: table[Bibliothek|Import|Automatische Ablage]",
          "Klassifizierung: table[Modell|Gelernte Stichwörter|Feste Regeln]",
          "OCR: table[Automatisch|Sprache|Originale|Qualität]", "Datenübernahme, Sicherung, Info: text"}},
        {"shortcuts",
         {"Importieren und anlegen: table[Strg+O|Strg+Umschalt+O|Strg+Alt+I|Strg+Umschalt+N]",
          "Dokumente: table[Strg+Return|Strg+Umschalt+D|Strg+Alt+Z|Strg+Rücktaste]",
          "Bearbeiten: table[Strg+Z|Strg+Umschalt+Z|Strg+X|Strg+C|Strg+V|Strg+A]",
          "PDF-Vorschau: table[Strg++|Strg+-|Strg+0]",
          "Allgemein: table[Strg+F|Strg+Umschalt+B|Strg+,|F1|Strg+Q]"}},
        {"problems",
         {"Eine Datei bleibt im Importordner: bullets(4)", "Es erscheint kein Vorschlag: text",
          "Die Suche findet etwas nicht: text", "„Die Bibliothek ist bereits geöffnet“: text",
          "„Unvollständige Sicherung“ oder „Datei nicht gefunden“: text"}},
        {"about",
         {"Beta: text", "Updates: bullets(3)", "Datenschutz: text", "Grenzen: bullets(3)", "Kontakt: text"}},
    };
    // The lookup goes by id, so the order of the entries above has no effect. A topic added to the
    // manual needs its own entry there to be checked here.
    for (const auto& [id, sections] : expected) EXPECT_EQ(outline(topicWithID(topics, id)), sections) << id;
}

TEST(HelpContent, SearchFindsShortcutsAndQueryExamples) {
    // Gives the ids in the manual's order, which the comparisons with whole lists below rely on:
    // "pdf" comes before "shortcuts".
    const auto matching = [](const QString& query) {
        QStringList ids;
        for (const HelpTopic& topic : HelpLibrary::topics())
            if (topic.matches(query)) ids.append(topic.id);
        return ids;
    };
    // Other topics quote such keys as well, "Strg+O" for instance in the import table, so the
    // shortcut list only has to be among the hits.
    EXPECT_TRUE(matching("Strg+O").contains("shortcuts"));
    EXPECT_TRUE(matching("strg+umschalt+b").contains("shortcuts"));
    // Comparing the whole list also rules out hits elsewhere. The prefix is ordinary text here,
    // found in a table key of the search topic, and does not limit the search to names.
    EXPECT_EQ(matching("name:vertrag"), QStringList{"search"});
    EXPECT_TRUE(matching("Tesseract").contains("pdf"));
    EXPECT_EQ(matching("Zoom"), (QStringList{"pdf", "shortcuts"}));
    EXPECT_EQ(matching("Vergrößern"), (QStringList{"pdf", "shortcuts"}));
    EXPECT_TRUE(matching("Zotero").contains("migration"));
}

// The list of shortcuts names every command that has keys, as the menus and the PDF preview take them
// from the one table, each once.
TEST(HelpContent, TheShortcutListNamesEveryCommandThatHasKeys) {
    // Every span of a key cell is listed, whatever its kind. Plain text in a key would give an
    // entry without menu and item and make the comparison fail, so the keys of this topic may
    // consist of quoted commands only.
    QStringList listed;
    for (const HelpSection& section : topicWithID(HelpLibrary::topics(), "shortcuts").sections)
        for (const HelpBlock& block : section.blocks)
            for (const HelpRow& row : block.rows)
                for (const HelpSpan& span : row.key.spans())
                    listed << span.command.menu + " › " + span.command.item + " [" + span.text + "]";
    QStringList commandsWithKeys;
    for (const Command* command : commands::withKeys())
        commandsWithKeys << command->menu + " › " + command->item + " [" + shortcutText(command->shortcut()) +
                                "]";
    // Sorting takes the order out of the comparison but keeps repeats, so a command listed twice
    // still makes the lists differ.
    listed.sort();
    commandsWithKeys.sort();
    EXPECT_EQ(listed, commandsWithKeys);
}

TEST(HelpContent, TheProposedLibraryFolderIsTheOneOfThisMachine) {
    // The test main gives every program a private home without a documents folder setting.
    EXPECT_EQ(HelpFacts::ofThisBuild().defaultLibraryFolder, "~/Documents/tessora");
    const HelpTopic& firstSteps = HelpLibrary::topics().first();
    // The indices lead to the first of the three steps for creating a library.
    EXPECT_EQ(firstSteps.sections[0].blocks[0].items[0].plain(),
              "Beim ersten Start schlägt tessora den Ordner „~/Documents/tessora“ vor.");
    // The same step in a manual built from other facts must name their folder, which shows that
    // the folder is filled in.
    const QList<HelpTopic> other = allTopics(helpContent(withUpdates));
    EXPECT_TRUE(other.first().sections[0].blocks[0].items[0].plain().contains("„~/Dokumente/tessora“"));
}

TEST(HelpContent, UpdatesAreDescribedOnlyWhereTheBuildChecksForThem) {
    const QList<HelpTopic> without = allTopics(helpContent(withoutUpdates));
    const QList<HelpTopic> with = allTopics(helpContent(withUpdates));

    // The missing menu command is checked together with the sentences that take its place, so an
    // about topic without any text could not pass.
    EXPECT_FALSE(allText(topicWithID(without, "about")).contains("Nach Updates suchen"));
    EXPECT_TRUE(allText(topicWithID(without, "about")).contains("keine Update-Prüfung"));
    EXPECT_TRUE(allText(topicWithID(without, "about")).contains("keine Verbindung ins Netz"));
    EXPECT_FALSE(allText(topicWithID(without, "settings")).contains("Aktualisierung"));

    const QString about = allText(topicWithID(with, "about"));
    EXPECT_TRUE(about.contains("„Hilfe › Nach Updates suchen …“ sucht nach einer neuen Version."));
    EXPECT_TRUE(about.contains("nur mit updates.tessora.example, um nach Updates zu suchen"));
    // The general section comes first in the outline. With an update host its table gains a fourth
    // row, after the three that the other build has.
    EXPECT_EQ(outline(topicWithID(with, "settings")).first(),
              "Allgemein: table[Bibliothek|Import|Automatische Ablage|Aktualisierung]");
}

// A percentage never breaks from its "%" at the end of a line, and keys are named as the menus name them.
TEST(HelpContent, PercentagesKeepTheirSignAndKeysReadAsInTheMenus) {
    // Built with an update host, so the wording about updates is covered as well.
    QString manual;
    for (const HelpTopic& topic : allTopics(helpContent(withUpdates))) manual += allText(topic) + '\n';
    const qsizetype percentages = manual.count(QRegularExpression("[0-9]\u00A0%"));
    // Without a lower bound, a manual that has no percentages at all would pass the comparison
    // below as 0 = 0.
    EXPECT_GE(percentages, 4);
    EXPECT_EQ(manual.count('%'), percentages);
    EXPECT_TRUE(allText(topicWithID(HelpLibrary::topics(), "settings")).contains("(75\u00A0%)"));

    EXPECT_FALSE(manual.contains("Eingabetaste"));
    // The name comes from Qt, as it does for a menu, so the expected text follows the platform and
    // the translation in use.
    const QString enter = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
    EXPECT_TRUE(allText(topicWithID(HelpLibrary::topics(), "organizing")).contains("mit " + enter + " oder"));
    EXPECT_TRUE(allText(topicWithID(HelpLibrary::topics(), "shortcuts")).contains("Strg+Rücktaste"));
}
