/*
 * Checks what the manual quotes from the menus and the settings window, and the functions that
 * look such quotes up in real widgets. Quotes are collected by helpQuotes from a manual built with
 * fixed facts, then compared with lists written out here and checked for spelling; a further test
 * searches the prose for quotes typed as plain text. The last two tests build a small menu bar and
 * a small tab widget by hand and expect an empty list of missing quotes exactly where the quote is
 * present. Both described overloads turn quotes into lines for comparisons and failure messages.
 */
#include "ui/help/HelpQuotes.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "support/Printers.h"
#include "ui/help/HelpContent.h"

using namespace tessora;

namespace {

// A quote may name a menu alone or leave out the shortcut, and the line then omits that part:
// "Datei", "Datei › Beenden" or "Datei › Beenden [Strg+Q]". The same command quoted with and
// without its shortcut therefore gives two different lines.
QStringList described(const QList<HelpMenuCommand>& commands) {
    QStringList result;
    for (const HelpMenuCommand& command : commands) {
        QString text = command.item.isEmpty() ? command.menu : command.menu + " › " + command.item;
        if (!command.shortcut.isEmpty()) text += " [" + command.shortcut + "]";
        result.append(text);
    }
    return result;
}

// The tab is joined with its path by the same separator, so an empty path gives the tab alone:
// "OCR", but "OCR › Sprache" with one part.
QStringList described(const QList<HelpSettingsLabel>& labels) {
    QStringList result;
    for (const HelpSettingsLabel& label : labels)
        result.append((QStringList{label.tab} + label.path).join(" › "));
    return result;
}

// An empty second value stands for a build without an update check; the folder is the same in
// both, so the update texts are the only difference between the two manuals.
const HelpFacts withoutUpdates{"~/Documents/tessora", ""};
const HelpFacts withUpdates{"~/Documents/tessora", "updates.tessora.example"};

// Every command the manual quotes, as the menu bar must hold it.
const QStringList quotedCommands = {
    "Datei › Neue Gruppe … [Strg+Umschalt+N]",
    "Datei › Dateien importieren … [Strg+O]",
    "Dokument › Ablegen in …",
    "Dokument › Vorschlag übernehmen [Strg+Return]",
    "Sicherung › Sicherung erstellen … [Strg+Umschalt+B]",
    "Datei › Ordner importieren … [Strg+Umschalt+O]",
    "Import › Importordner jetzt prüfen [Strg+Alt+I]",
    "Datei › Dateien importieren …",
    "Datei › Ordner importieren …",
    "Dokument › Ablegen in … [Strg+Umschalt+D]",
    "Dokument › Ablegen rückgängig machen [Strg+Alt+Z]",
    "Bearbeiten › Rückgängig [Strg+Z]",
    "Bearbeiten › Suchen [Strg+F]",
    "Import › Alle Scans OCR-en",
    "Dokument › In den Papierkorb [Strg+Rücktaste]",
    "Sicherung",
    "Sicherung › Sicherung wiederherstellen …",
    "Sicherung › Integrität prüfen",
    "Sicherung › Bibliothek exportieren …",
    "Bearbeiten › Einstellungen … [Strg+,]",
    "Bearbeiten › Wiederholen [Strg+Umschalt+Z]",
    "Bearbeiten › Ausschneiden [Strg+X]",
    "Bearbeiten › Kopieren [Strg+C]",
    "Bearbeiten › Einfügen [Strg+V]",
    "Bearbeiten › Alles auswählen [Strg+A]",
    "Hilfe › tessora Hilfe [F1]",
    "Datei › Beenden [Strg+Q]",
};

// Every settings label the manual quotes, as tab › section › control.
const QStringList quotedSettings = {
    "Allgemein",
    "Allgemein › Andere Bibliothek öffnen …",
    "Allgemein › Bibliothek › Andere Bibliothek öffnen …",
    "Allgemein › Import › Originale nach dem Import in den Papierkorb",
    "Allgemein › Automatische Ablage › Sichere Vorschläge automatisch ablegen",
    "Allgemein › Automatische Ablage",
    "Allgemein › Automatische Ablage › Schwellwert",
    "Allgemein › Automatische Ablage › Nur bei eindeutigem Ergebnis",
    "Klassifizierung › Feste Regeln",
    "Klassifizierung",
    "Klassifizierung › Modell › Jetzt neu lernen",
    "OCR",
    "Klassifizierung › Duplikate prüfen …",
    "Sicherung",
    "Datenübernahme › App wählen …",
    "Datenübernahme › Direkte Übernahme › Datenübernahme starten …",
    "Allgemein › Bibliothek",
    "Allgemein › Import",
    "Allgemein › Import › Beim Start automatisch nach neuen Dateien suchen",
    "Allgemein › Import › Importordner jetzt prüfen",
    "Allgemein › Automatische Ablage › Mindestabstand",
    "Klassifizierung › Modell",
    "Klassifizierung › Modell › Textindex neu aufbauen",
    "Klassifizierung › Modell › Duplikate prüfen …",
    "Klassifizierung › Gelernte Stichwörter",
    "Klassifizierung › Feste Regeln › Regel hinzufügen",
    "OCR › Automatisch",
    "OCR › Automatisch › Scans beim Import automatisch OCR-en",
    "OCR › Automatisch › Beim Start nach Scans ohne Textebene suchen",
    "OCR › Sprache",
    "OCR › Sprache › Erkennungssprache",
    "OCR › Sprache › Deutsch + Englisch",
    "OCR › Sprache › Nur Deutsch",
    "OCR › Sprache › Nur Englisch",
    "OCR › Originale",
    "OCR › Originale › Original nach OCR aufbewahren",
    "OCR › Qualität",
    "OCR › Qualität › Scans ohne Textebene",
    "OCR › Qualität › Alle Scans jetzt OCR-en",
    "Datenübernahme",
    "Info",
    "Klassifizierung › Textindex neu aufbauen",
};

// Holds a title to the ellipsis character with a blank before it: "Neue Gruppe …" passes, "Neue
// Gruppe…" and "Neue Gruppe ..." do not. A failed check does not stop the caller, so one run
// reports the other titles as well.
void expectTitleWritten(const QString& title) {
    EXPECT_FALSE(title.isEmpty());
    EXPECT_FALSE(title.contains("...")) << title.toStdString();
    if (title.endsWith("…")) {
        EXPECT_TRUE(title.endsWith(" …")) << title.toStdString();
    }
}

}  // namespace

// The comparison includes the order, which follows the manual from its first topic to its last. A
// quote repeated later is expected only once, at its first place, so moving a passage in the
// manual can reorder these lists.
TEST(HelpQuotes, ListEveryQuotedMenuCommandAndSettingsLabel) {
    const HelpQuotes quotes = helpQuotes(helpContent(withoutUpdates));
    EXPECT_EQ(described(quotes.menuCommands), quotedCommands);
    EXPECT_EQ(described(quotes.settingsLabels), quotedSettings);

    // The update command is expected at the very end because it is quoted in the last topic.
    const HelpQuotes withUpdateCheck = helpQuotes(helpContent(withUpdates));
    EXPECT_EQ(described(withUpdateCheck.menuCommands),
              quotedCommands + QStringList({"Hilfe › Nach Updates suchen …"}));
    // The update section's row follows the other rows of the general tab.
    QStringList settingsWithUpdates = quotedSettings;
    // One past the last quote from the general tab's rows. If that label were renamed, indexOf
    // would give -1 and the new entries would go to the front, so the comparison would fail and
    // not pass by chance.
    const qsizetype afterGeneral =
        settingsWithUpdates.indexOf("Allgemein › Automatische Ablage › Mindestabstand") + 1;
    // Each insertion at the same index pushes the earlier ones back, so the three are inserted in
    // reverse: the section ends up at afterGeneral, the automatic search at + 1 and "Jetzt suchen"
    // at + 2.
    settingsWithUpdates.insert(afterGeneral, "Allgemein › Aktualisierung › Jetzt suchen");
    settingsWithUpdates.insert(afterGeneral, "Allgemein › Aktualisierung › Automatisch nach Updates suchen");
    settingsWithUpdates.insert(afterGeneral, "Allgemein › Aktualisierung");
    EXPECT_EQ(described(withUpdateCheck.settingsLabels), settingsWithUpdates);
}

TEST(HelpQuotes, AreWellFormed) {
    // The manual with an update host is used because it holds the quotes of the other one and the
    // update quotes besides.
    const HelpQuotes quotes = helpQuotes(helpContent(withUpdates));
    const QStringList menus = {"Datei", "Bearbeiten", "Dokument", "Sicherung", "Import", "Hilfe"};
    // Maps "menu › item" to the shortcut first seen with it; quotes without a shortcut are not
    // entered.
    QHash<QString, QString> shortcutOf;
    for (const HelpMenuCommand& command : quotes.menuCommands) {
        EXPECT_TRUE(menus.contains(command.menu)) << command.menu.toStdString();
        if (!command.item.isEmpty()) expectTitleWritten(command.item);
        // Leaving out the shortcut is allowed, and such a quote has nothing more to check.
        if (command.shortcut.isEmpty()) continue;
        // Written as the menus write a single key combination.
        const QKeySequence sequence = QKeySequence::fromString(command.shortcut, QKeySequence::NativeText);
        // A sequence can hold several combinations, typed one after the other; the manual may
        // quote only a single one.
        EXPECT_EQ(sequence.count(), 1) << command.shortcut.toStdString();
        // Parsing is more tolerant than the manual may be: "strg+o" is understood too, but is
        // written back as "Strg+O" and so fails here. This needs Qt's German key names, since
        // native text follows the translation in use.
        EXPECT_EQ(sequence.toString(QKeySequence::NativeText), command.shortcut);
        // One command, one shortcut, wherever the manual quotes it.
        const QString key = command.menu + " › " + command.item;
        // For a command not seen before, the default value is its own shortcut and the check
        // passes; later quotes are compared with the stored one.
        EXPECT_EQ(shortcutOf.value(key, command.shortcut), command.shortcut) << key.toStdString();
        shortcutOf.insert(key, command.shortcut);
    }
    // The set drops equal shortcuts. If two commands had the same one, it would be smaller than
    // the map, which has one entry for each command.
    EXPECT_EQ(QSet<QString>(shortcutOf.cbegin(), shortcutOf.cend()).size(), shortcutOf.size())
        << "two commands share a shortcut";

    const QStringList tabs = {"Allgemein", "Klassifizierung", "OCR", "Datenübernahme", "Sicherung", "Info"};
    for (const HelpSettingsLabel& label : quotes.settingsLabels) {
        EXPECT_TRUE(tabs.contains(label.tab)) << label.tab.toStdString();
        // A quote of the tab alone has an empty path and ends with the check of the tab's name.
        for (const QString& part : label.path) expectTitleWritten(part);
    }
}

// A shortcut, a menu path or a settings path typed into the prose would escape the check against the
// real menus and settings window.
TEST(HelpQuotes, NoQuoteHidesInPlainText) {
    const QStringList quoteMarks = {"Strg+", "Umschalt+", "Alt+", "F1", "„Einstellungen", "Einstellungen ›"};
    // Both manuals are searched, as each has sentences about updates that the other lacks.
    for (const HelpFacts& facts : {withoutUpdates, withUpdates}) {
        for (const HelpGroup& group : helpContent(facts)) {
            for (const HelpTopic& topic : group.topics) {
                // Collects the intro, headings, items and both cells of the table rows, so that
                // one loop can check them alike.
                QList<HelpText> texts{topic.intro};
                for (const HelpSection& section : topic.sections) {
                    texts.append(section.heading);
                    for (const HelpBlock& block : section.blocks) {
                        texts.append(block.items);
                        for (const HelpRow& row : block.rows) texts << row.key << row.value;
                    }
                }
                for (const HelpText& text : texts) {
                    // Spans are checked one at a time, so a properly quoted command inside a
                    // sentence is skipped while the words around it are still searched. For the
                    // separator, "Rechtsklick › Ablegen" counts 1 and 1 and passes; "Datei ›
                    // Beenden" counts 1 and 0 and fails.
                    for (const HelpSpan& span : text.spans()) {
                        if (span.kind != HelpSpan::Kind::plain) continue;
                        for (const QString& mark : quoteMarks)
                            EXPECT_FALSE(span.text.contains(mark)) << span.text.toStdString();
                        // A path in the menu bar; only a context menu ("Rechtsklick › …") may be written out.
                        EXPECT_EQ(span.text.count("›"), span.text.count("Rechtsklick ›"))
                            << span.text.toStdString();
                    }
                }
            }
        }
    }
}

TEST(HelpQuotes, MenuBarCheckFindsMissingMenusItemsAndShortcuts) {
    QMenuBar bar;
    QMenu* file = bar.addMenu("&Datei");
    // The shortcut is given in Qt's portable form, while the quotes below use the native one, in
    // which Ctrl reads "Strg" in German.
    file->addAction("Dateien &importieren …")->setShortcut(QKeySequence("Ctrl+O"));
    // A separator is an action of the menu too, with an empty title, and lies between the two
    // items the check has to find.
    file->addSeparator();
    file->addAction("Ordner importieren …")->setShortcut(QKeySequence("Ctrl+Shift+O"));
    QMenu* help = bar.addMenu("Hilfe");
    // The quoted F1 comes second, so looking only at an action's primary shortcut would miss it.
    help->addAction("tessora Hilfe")->setShortcuts({QKeySequence("Ctrl+?"), QKeySequence("F1")});

    const struct {
        HelpMenuCommand quote;
        bool present;
    } cases[] = {
        {{"Datei", "Dateien importieren …", "Strg+O"}, true},  // access keys do not count
        {{"Datei", "Dateien importieren …", ""}, true},
        {{"Datei", "", ""}, true},
        {{"Datei", "Dateien importieren …", "Ctrl+O"}, false},  // not as the menu writes it
        {{"Datei", "Dateien importieren …", "Strg+o"}, false},
        {{"Datei", "Ordner importieren …", "Strg+Umschalt+O"}, true},
        {{"Datei", "Ordner importieren …", "Strg+O"}, false},  // another shortcut
        {{"Datei", "Ordner importieren", ""}, false},          // the title must match exactly
        {{"Hilfe", "tessora Hilfe", "F1"}, true},              // the second of two shortcuts
        {{"Hilfe", "Lizenzen", ""}, false},
        {{"Sicherung", "", ""}, false},
        {{"Import", "Dateien importieren …", "Strg+O"}, false},  // in another menu
    };
    // Each quote is checked alone, so an empty result means that this one was found, and a failure
    // names it.
    for (const auto& c : cases) {
        const QList<HelpMenuCommand> missing = missingMenuCommands({c.quote}, bar);
        EXPECT_EQ(missing.isEmpty(), c.present) << described({c.quote}).join("").toStdString();
    }
}

TEST(HelpQuotes, SettingsCheckLooksForEveryLabelInItsTab) {
    QTabWidget tabs;
    // The widgets created here need no deletion: layouts and addTab hand them to their parents,
    // and the tab widget on the stack deletes them at the end. Nothing is shown, so the check
    // cannot depend on widgets being visible.
    auto* general = new QWidget;
    auto* generalLayout = new QVBoxLayout(general);
    // The controls sit inside a group box, so they are not direct children of the tab's page and
    // the search has to go deeper.
    auto* filing = new QGroupBox("Automatische Ablage");
    auto* filingLayout = new QVBoxLayout(filing);
    filingLayout->addWidget(new QCheckBox("Nur bei &eindeutigem Ergebnis"));
    filingLayout->addWidget(new QLabel("Schwellwert:"));
    generalLayout->addWidget(filing);
    generalLayout->addWidget(new QLabel("<b>Bibliothek</b>"));
    tabs.addTab(general, "&Allgemein");
    auto* ocr = new QWidget;
    auto* languages = new QComboBox(ocr);
    // The entries are not widgets, and the first becomes the current one. Finding "Nur Deutsch"
    // therefore means going through the entries of the box, not just reading the text it displays.
    languages->addItems({"Deutsch + Englisch", "Nur Deutsch", "Nur Englisch"});
    tabs.addTab(ocr, "OCR");

    const struct {
        HelpSettingsLabel quote;
        bool present;
    } cases[] = {
        {{"Allgemein", {}}, true},
        {{"Allgemein", {"Automatische Ablage", "Nur bei eindeutigem Ergebnis"}}, true},
        {{"Allgemein", {"Automatische Ablage", "Schwellwert"}}, true},  // a form label's colon
        {{"Allgemein", {"Bibliothek"}}, true},                          // rich text
        {{"OCR", {"Nur Deutsch"}}, true},                               // an entry of a choice
        {{"OCR", {"Schwellwert"}}, false},                              // only in another tab
        {{"Allgemein", {"Automatische Ablage", "Mindestabstand"}}, false},
        {{"Info", {}}, false},
    };
    // A path counts as present only if its parts are found in the named tab: "Automatische Ablage"
    // exists, but with "Mindestabstand" after it the quote is still reported as missing.
    for (const auto& c : cases) {
        const QList<HelpSettingsLabel> missing = missingSettingsLabels({c.quote}, tabs);
        EXPECT_EQ(missing.isEmpty(), c.present) << described({c.quote}).join("").toStdString();
    }
}
