#pragma once

#include <QString>

namespace tessora {

class ScriptedScenario;

// The scenarios of the scenario program (--test-scenario). Each adds its steps to the run and answers false when its argument
// does not suit it.
namespace ScriptedScenarios {

//   import-and-search:<word>  "ready <import folder>" once the library window shows; then, once the
//                             document list shows a document, types the word into the search field
//                             (after Strg+F) and waits until the list shows that document as the hit:
//                             "found <name>", then Strg+Q.
bool importAndSearch(ScriptedScenario& s, const QString& word);
//   expect:<name>             once the list shows a document of that name: "found <name>", then Strg+Q.
bool expect(ScriptedScenario& s, const QString& name);
//   while-busy:<name>         "ready <import folder>" once the library window shows; "busy <title>" once an
//                             import-like run is under way; once the list shows a document of that name:
//                             "found <name> after <titles>", the titles of every run seen, joined by "|",
//                             then Strg+Q.
bool whileBusy(ScriptedScenario& s, const QString& name);
//   rename-unsaved:<name>     "ready <import folder>" once the library window shows; once the list shows a
//                             document, selects the first and types <name> over its name in the
//                             inspector, without saving it: "typed over <the name it had>". Then it
//                             waits for the program's end, which it leaves to others (a signal).
bool renameUnsaved(ScriptedScenario& s, const QString& name);
//   first-paint               "painted" once the library window's document list column has been
//                             drawn, then the application quits.
//   first-paint:window        the same once the main window has first been drawn, whatever it shows
//                             (the notice of the library's opening).
//   first-paint:idle          once the library window shows and the classifier's rebuild after the
//                             opening has ended, three seconds later: "memory <kB>", the resident memory
//                             (VmRSS of /proc/self/status), then the application quits.
bool firstPaint(ScriptedScenario& s, const QString& argument);
//   first-day:<folder>        (an absolute path) the first day with a new library, from the setup view
//                             on: the files of <folder> dropped onto the window ("ready <import folder>" for
//                             the file the caller puts into the import folder), OCR, a search, two groups,
//                             filings by drag and drop and through the group picker, a suggestion accepted
//                             and undone, inspector edits, Strg+Q. One line for each thing the window showed.
//   first-day:again           the start after it: "inspector <name> | <tags> | <comment> | <date>" as the
//                             inspector of the edited document shows them, then Strg+Q.
bool firstDay(ScriptedScenario& s, const QString& argument);
//   second-day:<backups>|<restores>|<exports>
//                             on a library holding the text PDF "Stromrechnung" of at least two pages:
//                             selects it, marks the first line of its first page ("highlighted"), adds a
//                             note to that page ("noted"), both then drawn by the viewer; sets a
//                             bookmark on the second page and follows it from the first ("followed …");
//                             finds the shortcut of "Sicherung erstellen" in the help (F1, searched;
//                             "help shows …", and every shortcut of that page on a menu item: "help
//                             shortcuts in the menus <rows>") and makes the backup with it into
//                             <backups> ("backup <name>"); from the settings window restores that
//                             backup into <restores> ("restored", "active <library folder>", "settings
//                             show <library folder>" from the tab "Allgemein"), shows the restored PDF
//                             with its marks ("restored marks shown") and follows its bookmark again,
//                             exports into <exports> ("exported <name>") and checks the integrity
//                             ("integrity ok"); then Strg+Q.
bool secondDay(ScriptedScenario& s, const QString& folders);
//   blocked-import-folder:<name>
//                             once the library window lists a document of that name and the error alert
//                             is on show: "alert <its text as one line>", OK, then Strg+Q.
bool blockedImportFolder(ScriptedScenario& s, const QString& name);
//   library-gone              "ready <library folder>" once the library window lists a document; once that
//                             folder is gone, "Sicherung erstellen …" by its shortcut; once the setup view
//                             shows its note instead of the library: "setup <the note as one line>" and
//                             "old place empty" (or "old place made again" when something is at the
//                             folder's path again), then Strg+Q.
bool libraryGone(ScriptedScenario& s, const QString& argument);

// For the tests that drive the program from outside with real keys and clicks; these make no input of
// their own.
//   undo-order                once the library window lists "stromrechnung", "mietvertrag" and "gehalt"
//                             and no import runs, makes the group "Steuern" and shows the inbox again; then
//                             "rows <name> <x> <y> | …" (each listed row's middle on the screen), "picker"
//                             once the group picker shows and takes the keys, "rows …" once stromrechnung
//                             is filed and again once mietvertrag lies in the trash, "trashed <toast>" and
//                             "undo item <the Bearbeiten menu's undo item>" once gehalt does; then at each
//                             of the next two toasts "toast <message>", "places <name> <group, Posteingang
//                             or Papierkorb>, …" and "undo item …". The end is left to the keys of the one
//                             who started it. Places on the screen are told once two polls in a row found
//                             them the same.
bool undoOrder(ScriptedScenario& s, const QString& argument);
//   gone-hand-in:<name>       "ready <library folder>" once the library window lists a document, no import
//                             runs and the window is active; "dialog" once a file dialog shows and takes the
//                             keys; once the setup view's note names what waits ("Vorgemerkt"): "setup <the
//                             note as one line>", "primary <its title> | default or not default | <x> <y>"
//                             (its middle on the screen, told as the rows of undo-order are) and "old place
//                             empty" (or "old place made again"); "found <name> | <the listed names>" once
//                             the list shows the document of that name. The end is left to the one who
//                             started it.
bool goneHandIn(ScriptedScenario& s, const QString& name);
//   ending:<state>            once the program is in <state>: "busy <state>"; the end is left to the one
//                             who started it (a signal), and "ending" comes when the application is about
//                             to quit. The states:
//     ocr                     the OCR of a document under way, its page drawn or recognised ("ready
//                             <import folder>" once the library window shows, for the scan);
//     ocr-keys                the same, ended by Strg+Q right after "busy";
//     backup:<folder>         "Sicherung erstellen …" into <folder>, the copy under way;
//     export:<folder>         "Bibliothek exportieren …" into <folder>, its notice on show;
//     restore:<backup>|<folder>
//                             "Sicherung wiederherstellen …" of <backup> into <folder>, its notice on show;
//     opening                 the opening of the library under way;
//     dialog                  the folder panel of "Sicherung erstellen …" on show;
//     held                    a run of the background pools that ends only three seconds after the quit
//                             ("held work done" at its end, half a second before it returns).
bool ending(ScriptedScenario& s, const QString& argument);

}  // namespace ScriptedScenarios
}  // namespace tessora
