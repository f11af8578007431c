#pragma once

// What the files of the manual share: the menu commands it quotes, as the menu bar holds them, and
// the spans that quote commands and settings labels in the manual's style.

#include <QString>
#include <QStringList>

#include "ui/help/HelpContent.h"
#include "ui/help/HelpModel.h"

namespace tessora::helpcontent {

// Menu commands, with their shortcuts in Qt's portable notation.
inline const HelpMenuCommand importFiles{"Datei", "Dateien importieren …", "Ctrl+O"};
inline const HelpMenuCommand importFolder{"Datei", "Ordner importieren …", "Ctrl+Shift+O"};
inline const HelpMenuCommand newGroup{"Datei", "Neue Gruppe …", "Ctrl+Shift+N"};
inline const HelpMenuCommand search{"Bearbeiten", "Suchen", "Ctrl+F"};
inline const HelpMenuCommand preferences{"Bearbeiten", "Einstellungen …", "Ctrl+,"};
inline const HelpMenuCommand acceptSuggestion{"Dokument", "Vorschlag übernehmen", "Ctrl+Return"};
inline const HelpMenuCommand fileInto{"Dokument", "Ablegen in …", "Ctrl+Shift+D"};
inline const HelpMenuCommand undoFiling{"Dokument", "Ablegen rückgängig machen", "Ctrl+Alt+Z"};
inline const HelpMenuCommand moveToTrash{"Dokument", "In den Papierkorb", "Ctrl+Backspace"};
inline const HelpMenuCommand backupMenu{"Sicherung", "", ""};
inline const HelpMenuCommand createBackup{"Sicherung", "Sicherung erstellen …", "Ctrl+Shift+B"};
inline const HelpMenuCommand restoreBackup{"Sicherung", "Sicherung wiederherstellen …", ""};
inline const HelpMenuCommand checkIntegrity{"Sicherung", "Integrität prüfen", ""};
inline const HelpMenuCommand exportLibrary{"Sicherung", "Bibliothek exportieren …", ""};
inline const HelpMenuCommand scanImportFolder{"Import", "Importordner jetzt prüfen", "Ctrl+Alt+I"};
inline const HelpMenuCommand ocrAllScans{"Import", "Alle Scans OCR-en", ""};
inline const HelpMenuCommand openHelp{"Hilfe", "tessora Hilfe", "F1"};
inline const HelpMenuCommand checkForUpdates{"Hilfe", "Nach Updates suchen …", ""};

// A shortcut in portable notation ("Ctrl+Shift+O") as the manual writes it ("Strg+Umschalt+O").
QString germanShortcut(const QString& portable);

// „Datei › Dateien importieren …“ (Strg+O); a command without item quotes the menu: „Sicherung“.
HelpSpan menu(const HelpMenuCommand& command);
// „Dateien importieren …“, without its shortcut.
HelpSpan item(const HelpMenuCommand& command);
// Strg+O
HelpSpan keys(const HelpMenuCommand& command);
// The given label and the command's shortcut: "Dateien importieren (Strg+O)".
HelpSpan labelled(const QString& label, const HelpMenuCommand& command);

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
