#pragma once

// What the files of the manual share: the menu commands it quotes, as the menu bar holds them, and
// the spans that quote commands and settings labels in the manual's style.

#include <QKeySequence>
#include <QString>
#include <QStringList>

#include "ui/help/HelpContent.h"
#include "ui/help/HelpModel.h"

namespace tessora::helpcontent {

// A command of the menu bar the manual quotes, with the shortcut the menu gives it (none: empty).
struct MenuCommand {
    QString menu;
    QString item;
    QKeySequence keys;

    // The quote, its shortcut written as the menu shows it.
    HelpMenuCommand quote() const;
};

inline const MenuCommand importFiles{"Datei", "Dateien importieren …", Qt::CTRL | Qt::Key_O};
inline const MenuCommand importFolder{"Datei", "Ordner importieren …", Qt::CTRL | Qt::SHIFT | Qt::Key_O};
inline const MenuCommand newGroup{"Datei", "Neue Gruppe …", Qt::CTRL | Qt::SHIFT | Qt::Key_N};
inline const MenuCommand undo{"Bearbeiten", "Rückgängig", Qt::CTRL | Qt::Key_Z};
inline const MenuCommand search{"Bearbeiten", "Suchen", Qt::CTRL | Qt::Key_F};
inline const MenuCommand preferences{"Bearbeiten", "Einstellungen …", Qt::CTRL | Qt::Key_Comma};
inline const MenuCommand acceptSuggestion{"Dokument", "Vorschlag übernehmen", Qt::CTRL | Qt::Key_Return};
inline const MenuCommand fileInto{"Dokument", "Ablegen in …", Qt::CTRL | Qt::SHIFT | Qt::Key_D};
inline const MenuCommand undoFiling{"Dokument", "Ablegen rückgängig machen", Qt::CTRL | Qt::ALT | Qt::Key_Z};
inline const MenuCommand moveToTrash{"Dokument", "In den Papierkorb", Qt::CTRL | Qt::Key_Backspace};
inline const MenuCommand backupMenu{"Sicherung", "", {}};
inline const MenuCommand createBackup{"Sicherung", "Sicherung erstellen …", Qt::CTRL | Qt::SHIFT | Qt::Key_B};
inline const MenuCommand restoreBackup{"Sicherung", "Sicherung wiederherstellen …", {}};
inline const MenuCommand checkIntegrity{"Sicherung", "Integrität prüfen", {}};
inline const MenuCommand exportLibrary{"Sicherung", "Bibliothek exportieren …", {}};
inline const MenuCommand scanImportFolder{"Import", "Importordner jetzt prüfen",
                                          Qt::CTRL | Qt::ALT | Qt::Key_I};
inline const MenuCommand ocrAllScans{"Import", "Alle Scans OCR-en", {}};
inline const MenuCommand openHelp{"Hilfe", "tessora Hilfe", Qt::Key_F1};
inline const MenuCommand checkForUpdates{"Hilfe", "Nach Updates suchen …", {}};

// „Datei › Dateien importieren …“ (Strg+O); a command without item quotes the menu: „Sicherung“.
HelpSpan menu(const MenuCommand& command);
// „Dateien importieren …“, without its shortcut.
HelpSpan item(const MenuCommand& command);
// Strg+O
HelpSpan keys(const MenuCommand& command);
// The given label and the command's shortcut: "Dateien importieren (Strg+O)".
HelpSpan labelled(const QString& label, const MenuCommand& command);

// „Einstellungen › Allgemein › Automatische Ablage“
HelpSpan settings(const QString& tab, const QStringList& path = {});
// „Automatische Ablage“: the last label of the path, quoted.
HelpSpan setting(const QString& tab, const QStringList& path);
// Automatische Ablage: the last label of the path (the tab without a path), as a heading or table key.
HelpSpan settingName(const QString& tab, const QStringList& path = {});

// The groups in order.
HelpGroup startGroup(const HelpFacts& facts);
HelpGroup workGroup(const HelpFacts& facts);
HelpGroup dataGroup(const HelpFacts& facts);
HelpGroup referenceGroup(const HelpFacts& facts);

}  // namespace tessora::helpcontent
