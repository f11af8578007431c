#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The commands that have a title and keys: the items of the menu bar and the commands the views keep for
// themselves (the PDF preview's zoom). The one source of their titles and shortcuts: the menus and views
// are built from it, and the help names the keys from it, so that neither can fall behind the other.
namespace tessora {

struct Command {
    QString menu;  // the menu of the menu bar, without its access-key mark; empty for a view's own command
    QString item;  // the title, as the menu or the view shows it
    QList<QKeySequence> keys = {};  // the first is the one shown and named; none: empty

    // The first of the keys; an empty sequence for none.
    QKeySequence shortcut() const { return keys.value(0); }
};

namespace commands {

// "Datei"
inline const Command importFiles{"Datei", "Dateien importieren …", {Qt::CTRL | Qt::Key_O}};
inline const Command importFolder{"Datei", "Ordner importieren …", {Qt::CTRL | Qt::SHIFT | Qt::Key_O}};
inline const Command newGroup{"Datei", "Neue Gruppe …", {Qt::CTRL | Qt::SHIFT | Qt::Key_N}};
inline const Command quit{"Datei", "Beenden", {Qt::CTRL | Qt::Key_Q}};
// "Bearbeiten": the text-editing group, then the rest.
inline const Command undo{"Bearbeiten", "Rückgängig", {Qt::CTRL | Qt::Key_Z}};
inline const Command redo{"Bearbeiten", "Wiederholen", {Qt::CTRL | Qt::SHIFT | Qt::Key_Z}};
inline const Command cut{"Bearbeiten", "Ausschneiden", {Qt::CTRL | Qt::Key_X}};
inline const Command copy{"Bearbeiten", "Kopieren", {Qt::CTRL | Qt::Key_C}};
inline const Command paste{"Bearbeiten", "Einfügen", {Qt::CTRL | Qt::Key_V}};
inline const Command selectAll{"Bearbeiten", "Alles auswählen", {Qt::CTRL | Qt::Key_A}};
inline const Command search{"Bearbeiten", "Suchen", {Qt::CTRL | Qt::Key_F}};
inline const Command preferences{"Bearbeiten", "Einstellungen …", {Qt::CTRL | Qt::Key_Comma}};
// "Dokument"
inline const Command acceptSuggestion{"Dokument", "Vorschlag übernehmen", {Qt::CTRL | Qt::Key_Return}};
inline const Command fileInto{"Dokument", "Ablegen in …", {Qt::CTRL | Qt::SHIFT | Qt::Key_D}};
inline const Command undoFiling{"Dokument", "Ablegen rückgängig machen", {Qt::CTRL | Qt::ALT | Qt::Key_Z}};
inline const Command moveToInbox{"Dokument", "In den Posteingang"};
inline const Command moveToTrash{"Dokument", "In den Papierkorb", {Qt::CTRL | Qt::Key_Backspace}};
// "Sicherung"
inline const Command backupMenu{"Sicherung", ""};
inline const Command createBackup{"Sicherung", "Sicherung erstellen …", {Qt::CTRL | Qt::SHIFT | Qt::Key_B}};
inline const Command restoreBackup{"Sicherung", "Sicherung wiederherstellen …"};
inline const Command checkIntegrity{"Sicherung", "Integrität prüfen"};
inline const Command exportLibrary{"Sicherung", "Bibliothek exportieren …"};
// "Import"
inline const Command scanImportFolder{
    "Import", "Importordner jetzt prüfen", {Qt::CTRL | Qt::ALT | Qt::Key_I}};
inline const Command revealLibrary{"Import", "Bibliothek im Dateimanager zeigen"};
inline const Command legacyImport{"Import", "Datenübernahme aus bisheriger App …"};
inline const Command ocrAllScans{"Import", "Alle Scans OCR-en"};
inline const Command ocrSelection{"Import", "OCR für Auswahl"};
// "Hilfe": F1 is where Linux programs keep their help; the second key is the question mark with Strg.
inline const Command openHelp{"Hilfe", "tessora Hilfe", {Qt::Key_F1, Qt::CTRL | Qt::Key_Question}};
inline const Command licenses{"Hilfe", "Lizenzen"};
inline const Command checkForUpdates{"Hilfe", "Nach Updates suchen …"};
inline const Command about{"Hilfe", "Über tessora"};
// The PDF preview's own, while it has the keyboard.
inline const Command zoomIn{"", "Vergrößern", {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}};
inline const Command zoomOut{"", "Verkleinern", {Qt::CTRL | Qt::Key_Minus}};
inline const Command fitWidth{"", "Seitenbreite", {Qt::CTRL | Qt::Key_0}};

// Every command above that has keys, in the order above.
const QList<const Command*>& withKeys();

}  // namespace commands
}  // namespace tessora
