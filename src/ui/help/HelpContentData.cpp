// The group on keeping data safe: duplicates and the trash, backups and the export, the take-over from
// the previous application. Also where the manual is assembled and the facts of this build are read.

#include <QUrl>

#include "platform/Paths.h"
#include "storage/AppInfo.h"
#include "storage/LibraryLocation.h"
#include "ui/help/HelpContentShared.h"

namespace tessora {

namespace helpcontent {

namespace {

// Spans made by labelled, keys and settings carry their command or settings path along with the
// text. Labels typed straight into a sentence, such as „Wiederherstellen“, carry neither and have
// to be changed by hand when the view changes. The settings span prints its whole path:
// „Einstellungen › Klassifizierung › Duplikate prüfen …“.
HelpTopic trash() {
    return {
        "trash",
        "Duplikate und Papierkorb",
        "trash",
        "Aufräumen, ohne versehentlich etwas zu verlieren.",
        {
            {"Duplikate",
             {HelpBlock::text({settings("Klassifizierung", {"Duplikate prüfen …"}),
                               " zeigt Dokumente mit identischem Inhalt; „Ältestes behalten, Rest in den "
                               "Papierkorb“ räumt eine Gruppe von Duplikaten auf."})}},
            {"Papierkorb",
             {HelpBlock::bullets({
                  {labelled("„In den Papierkorb“", moveToTrash),
                   " nimmt ein Dokument aus den Listen und der Suche; seine Datei bleibt erhalten. "
                   "„Rückgängig“ in der Meldung unten oder ",
                   keys(undo), " außerhalb der Textfelder legt es zurück, wo es lag."},
                  "Im Papierkorb bietet ein Rechtsklick „Wiederherstellen“ und „Endgültig löschen“ an.",
                  "Der Papierkorb leert sich nie von selbst.",
              }),
              HelpBlock::warning("„Endgültig löschen“ entfernt den Eintrag und die Datei unwiderruflich.")}},
        }};
}

// The heading for creating a backup takes its shortcut from createBackup, the same command the
// shortcuts topic lists, so both places show the same keys. The rest is prose about how the
// backup, the restore and the export behave, down to the columns of „metadaten.csv“. Nothing here
// ties that prose to the code it describes, so a change of behaviour there needs a change of the
// text as well.
HelpTopic backup() {
    return {
        "backup",
        "Sicherung und Export",
        "externaldrive",
        {"Das Menü ", menu(backupMenu), " und der Bereich ", settings("Sicherung"),
         " sichern, prüfen und exportieren die ganze Bibliothek."},
        {
            {labelled("Sicherung erstellen", createBackup),
             {HelpBlock::steps({
                  "Wählen Sie einen Zielordner, am besten auf einem anderen Laufwerk.",
                  "tessora kopiert die komplette Bibliothek in einen neuen Ordner mit dem Datum im Namen und "
                  "prüft die Kopie.",
              }),
              HelpBlock::text("Während ein Import oder die Texterkennung läuft, ist keine Sicherung möglich; "
                              "das Ziel darf nicht in der Bibliothek liegen.")}},
            {"Wiederherstellen",
             {HelpBlock::steps({
                 {"Wählen Sie ", menu(restoreBackup), " und den Sicherungsordner."},
                 "Wählen Sie einen Zielordner für die Wiederherstellung.",
                 "tessora legt dort eine neue Bibliothek an und öffnet sie; die bisherige Bibliothek bleibt "
                 "unverändert.",
             })}},
            {"Prüfen und exportieren",
             {rows({
                 {labelled("Integrität prüfen", checkIntegrity),
                  "Prüft die Datenbank der geöffneten Bibliothek."},
                 {labelled("Bibliothek exportieren …", exportLibrary),
                  "Schreibt alle Dokumente außerhalb des Papierkorbs in Ordner nach Gruppen, dazu "
                  "„metadaten.csv“ mit Name, Gruppe, Dokumentdatum, Absender, Typ, Stichwörtern, Bewertung, "
                  "Kommentar und dem Pfad der Kopie im Export. Ein Dokument, dessen Datei in der Bibliothek "
                  "fehlt, steht nur in der Tabelle; tessora nennt es nach dem Export."},
             })}},
            {"Sicherung von Hand",
             {HelpBlock::text("Beenden Sie tessora und kopieren Sie den ganzen Bibliotheksordner. Die "
                              "Datenbankdatei allein genügt nicht: Eine solche unvollständige Kopie lehnt "
                              "tessora beim Öffnen ab.")}},
        }};
}

// The take-over reads a copy of Zotero's database. A running Zotero holds its database locked, so
// Zotero is closed first; when it still runs, the take-over says so.
HelpTopic migration() {
    // The steps quote settings in two ways. The choice of the program entry uses settings, which
    // prints the way there: „Einstellungen › Datenübernahme › App wählen …“. The start uses
    // setting, which prints just „Datenübernahme starten …“, since the reader is in that tab by
    // then; its section is still kept in the span's path.
    return {
        "migration",
        "Datenübernahme",
        "arrow.down.doc",
        "Dokumente aus der bisher genutzten Dokumentenverwaltung übernehmen – tessora liest dazu die Daten "
        "von Zotero.",
        {
            {"Direkte Übernahme",
             {HelpBlock::steps({
                  "Beenden Sie Zotero: tessora liest eine Kopie seiner Datenbank aus dem Zotero-Datenordner "
                  "(„~/Zotero“ oder dem Ordner, der in Zotero eingestellt ist).",
                  {"Wählen Sie den Programmeintrag von Zotero mit ",
                   settings("Datenübernahme", {"App wählen …"}), ", etwa aus „/usr/share/applications“."},
                  {"Starten Sie mit ",
                   setting("Datenübernahme", {"Direkte Übernahme", "Datenübernahme starten …"}),
                   ". Läuft Zotero noch, bittet die Übernahme Sie, es zu schließen; starten Sie danach "
                   "erneut."},
                  "Die Übernahme läuft weiter, auch wenn Sie ihr Fenster schließen; nur „Abbrechen“ beendet "
                  "sie.",
              }),
              HelpBlock::text("Übernommen werden Gruppen (aus den Sammlungen), Dateien, Stichwörter, "
                              "Kommentare (aus der Zusammenfassung), Webadressen und Dokumentdaten; "
                              "Bewertungen kennt Zotero nicht. Die Dateien werden kopiert, Zotero bleibt "
                              "unverändert, und die übernommene Ordnung dient sofort als Lernmaterial."),
              HelpBlock::tip("„Übernahme rückgängig“ legt die übernommenen Dokumente in den Papierkorb und "
                             "entfernt neue Gruppen, die leer geblieben sind.")}},
            {"Freigabe verweigert?",
             {HelpBlock::text("Meldet tessora, dass es die Daten der bisherigen App nicht lesen darf, prüfen "
                              "Sie die Zugriffsrechte des Zotero-Datenordners und starten Sie die Übernahme "
                              "erneut.")}},
            {"Alternative",
             {HelpBlock::text({"Exportieren Sie die Daten in der bisherigen App als Ordner und lesen Sie ihn "
                               "mit ",
                               item(importFolder), " ein; seine Unterordner werden zu Gruppen."})}},
        }};
}

}  // namespace

// These three topics read the same in each build, so the parameter has no name. It stays in the
// signature because helpContent calls the four group functions alike.
HelpGroup dataGroup(const HelpFacts&) { return {"data", "Daten", {trash(), backup(), migration()}}; }

}  // namespace helpcontent

// Collects what the manual needs to know about the build. updateServer starts empty and is filled
// just when both built-in values are present; the reference group takes an empty one to mean that
// there is no update check, and words its settings, update and privacy passages accordingly.
HelpFacts HelpFacts::ofThisBuild() {
    HelpFacts facts;
    facts.defaultLibraryFolder = paths::abbreviatedHome(LibraryLocation::defaultURL());
    // An update check exists only when the build fixed both the feed address and its signing key.
    const QVariant feed = AppInfo::builtInValue(QStringLiteral("updateFeedURL"));
    const QVariant key = AppInfo::builtInValue(QStringLiteral("updatePublicKey"));
    // A value that is not set comes back as something other than a string, for example an invalid
    // QVariant, and then updateServer stays empty. One of the two alone is not enough.
    if (feed.typeId() == QMetaType::QString && key.typeId() == QMetaType::QString) {
        const QString host = QUrl(feed.toString()).host();
        // The manual names the server, so an address with a scheme, a host and a path is cut down
        // to its host. Text without a host, such as the relative path feed/list, is taken whole
        // instead; an empty result would make the manual say that this build has no update check.
        facts.updateServer = host.isEmpty() ? feed.toString() : host;
    }
    return facts;
}

// Builds the whole manual anew from the given facts on each call and keeps nothing between calls.
// Facts filled in by hand therefore give the manual of another build: with an empty updateServer,
// for instance, the text without an update check, whatever this build contains.
QList<HelpGroup> helpContent(const HelpFacts& facts) {
    using namespace helpcontent;
    // The order in the braces is the order of the groups in the result. Each group function sets
    // the order of its own topics in the same way.
    return {startGroup(facts), workGroup(facts), dataGroup(facts), referenceGroup(facts)};
}

}  // namespace tessora
