// The reference group of the manual: the settings with their defaults, the shortcuts, common problems,
// and the beta, updates and privacy. What it says of updates follows whether this build has an update
// check at all.

#include "ui/help/HelpContentShared.h"

namespace tessora::helpcontent {

namespace {

// Where error reports and wishes go.
const QString contactAddress = QStringLiteral("kontakt@tessora.example");

// Follows the settings window tab by tab. The spans take the tab first and then the path below it,
// section before label, but print just the last label. So setting(general, {"Automatische Ablage",
// "Schwellwert"}) reads „Schwellwert“ while the span keeps the tab Allgemein and both labels. A
// renamed section therefore has to be changed in each path that runs through it, even where the
// section's name does not appear in the printed text.
HelpTopic settingsTopic(const HelpFacts& facts) {
    // The three tab names are the first argument of many spans below, so each is written once.
    // They are plain strings: the compiler does not notice a name that differs from the tab's
    // title.
    const QString general = QStringLiteral("Allgemein");
    const QString classification = QStringLiteral("Klassifizierung");
    const QString ocr = QStringLiteral("OCR");
    QList<HelpRow> generalRows = {
        {settingName(general, {"Bibliothek"}),
         {"Speicherort anzeigen, ", setting(general, {"Bibliothek", "Andere Bibliothek öffnen …"}), "."}},
        {settingName(general, {"Import"}),
         {setting(general, {"Import", "Beim Start automatisch nach neuen Dateien suchen"}), " (ein), ",
          setting(general, {"Import", "Originale nach dem Import in den Papierkorb"}), " (ein), ",
          setting(general, {"Import", "Importordner jetzt prüfen"}), "."}},
        {settingName(general, {"Automatische Ablage"}),
         {setting(general, {"Automatische Ablage", "Sichere Vorschläge automatisch ablegen"}), " (aus), ",
          setting(general, {"Automatische Ablage", "Schwellwert"}), " (75\u00A0%), ",
          setting(general, {"Automatische Ablage", "Nur bei eindeutigem Ergebnis"}), " (ein), ",
          setting(general, {"Automatische Ablage", "Mindestabstand"}), " (7\u00A0%)."}},
    };
    // Without an update check the table keeps its three rows; with one it gets a fourth at the
    // end. The test is the same as in updates() and about(), so the manual does not explain a
    // setting in one place and deny the update check in another.
    if (!facts.updateServer.isEmpty())
        generalRows.append({settingName(general, {"Aktualisierung"}),
                            {setting(general, {"Aktualisierung", "Automatisch nach Updates suchen"}), ", ",
                             setting(general, {"Aktualisierung", "Jetzt suchen"}), "."}});
    // The first tab uses the list prepared above, the other two build their rows in place. The
    // last section covers three tabs at once: its heading is made of three settingName spans with
    // plain commas between them, so each name keeps its own tab. Called without a path,
    // settingName prints the tab itself.
    return {
        "settings",
        "Einstellungen",
        "gearshape",
        {"Über ", menu(preferences),
         " erreichen Sie die folgenden Bereiche; in Klammern steht jeweils die Voreinstellung."},
        {
            {settingName(general), {HelpBlock::table(generalRows)}},
            {settingName(classification),
             {rows({
                 {settingName(classification, {"Modell"}),
                  {"Kennzahlen des Modells, ", setting(classification, {"Modell", "Jetzt neu lernen"}), ", ",
                   setting(classification, {"Modell", "Textindex neu aufbauen"}), ", ",
                   setting(classification, {"Modell", "Duplikate prüfen …"}), "."}},
                 {settingName(classification, {"Gelernte Stichwörter"}),
                  "Ein aufklappbarer Eintrag je Gruppe."},
                 {settingName(classification, {"Feste Regeln"}),
                  {"Stichwörter einer Gruppe zuordnen (",
                   setting(classification, {"Feste Regeln", "Regel hinzufügen"}), "), Regeln löschen."}},
             })}},
            {settingName(ocr),
             {rows({
                 {settingName(ocr, {"Automatisch"}),
                  {setting(ocr, {"Automatisch", "Scans beim Import automatisch OCR-en"}), " (ein), ",
                   setting(ocr, {"Automatisch", "Beim Start nach Scans ohne Textebene suchen"}), " (ein)."}},
                 {settingName(ocr, {"Sprache"}),
                  {setting(ocr, {"Sprache", "Erkennungssprache"}), ": ",
                   setting(ocr, {"Sprache", "Deutsch + Englisch"}), " (voreingestellt), ",
                   setting(ocr, {"Sprache", "Nur Deutsch"}), " oder ",
                   setting(ocr, {"Sprache", "Nur Englisch"}), "."}},
                 {settingName(ocr, {"Originale"}),
                  {setting(ocr, {"Originale", "Original nach OCR aufbewahren"}), " (ein)."}},
                 {settingName(ocr, {"Qualität"}),
                  {"Die Zahl der ", setting(ocr, {"Qualität", "Scans ohne Textebene"}), " und ",
                   setting(ocr, {"Qualität", "Alle Scans jetzt OCR-en"}), "."}},
             })}},
            {{settingName("Datenübernahme"), ", ", settingName("Sicherung"), ", ", settingName("Info")},
             {HelpBlock::text("Die übrigen Bereiche enthalten die Datenübernahme aus der bisherigen App, "
                              "Sicherung und Export sowie Version, Hilfe und Lizenzen.")}},
        }};
}

// Every command that has keys, each once (Commands.h; the help's tests hold the list to it).
HelpTopic shortcuts() {
    // The left column comes from the commands, so changed keys show up here by themselves; the
    // descriptions on the right are typed and need not match the menu's wording. keys has nothing
    // to fall back on when a command's shortcut text is empty: its cell would be blank, so a
    // command that loses its keys should lose its row as well. A command without a menu can stand
    // in the same table, because keys gives its span a different kind.
    return {"shortcuts",
            "Tastenkürzel",
            "keyboard",
            "Die Befehle ohne Maus.",
            {
                {"Importieren und anlegen",
                 {rows({
                     {keys(importFiles), "Dateien importieren"},
                     {keys(importFolder), "Ordner importieren"},
                     {keys(scanImportFolder), "Importordner prüfen"},
                     {keys(newGroup), "Neue Gruppe"},
                 })}},
                {"Dokumente",
                 {rows({
                     {keys(acceptSuggestion), "Vorschlag übernehmen"},
                     {keys(fileInto), "Ablegen in …"},
                     {keys(undoFiling), "Ablegen rückgängig"},
                     {keys(moveToTrash), "In den Papierkorb"},
                 })}},
                {"Bearbeiten",
                 {rows({
                     {keys(undo),
                      "Rückgängig: in einem Textfeld die letzte Eingabe, sonst das letzte Ablegen oder "
                      "Verschieben in den Papierkorb"},
                     {keys(redo), "Wiederholen"},
                     {keys(cut), "Ausschneiden"},
                     {keys(copy), "Kopieren"},
                     {keys(paste), "Einfügen"},
                     {keys(selectAll), "Alles auswählen"},
                 })}},
                {"PDF-Vorschau",
                 {rows({
                     {keys(zoomIn), "Vergrößern (Zoom)"},
                     {keys(zoomOut), "Verkleinern"},
                     {keys(fitWidth), "Seitenbreite"},
                 })}},
                {"Allgemein",
                 {rows({
                     {keys(search), "Suchen"},
                     {keys(createBackup), "Sicherung erstellen"},
                     {keys(preferences), "Einstellungen"},
                     {keys(openHelp), "Hilfe"},
                     {keys(quit), "Beenden"},
                 })}},
            }};
}

// A problem with several possible causes gets bullets, one with a single remedy gets a paragraph.
// The headings in quotation marks are typed here and not bound to a command or setting, so they do
// not follow a change of wording elsewhere. The way to rebuild the text index is printed in full,
// „Einstellungen › Klassifizierung › Textindex neu aufbauen“, since the reader comes from the
// search and not from the settings.
HelpTopic problems() {
    return {
        "problems",
        "Häufige Probleme",
        "questionmark.diamond",
        "Ursachen und Abhilfe.",
        {
            {"Eine Datei bleibt im Importordner",
             {HelpBlock::bullets({
                 "Ihr Inhalt ist schon in der Bibliothek.",
                 "Sie wird noch geschrieben oder ist unvollständig; tessora versucht es später erneut.",
                 "Sie liegt in einem Unterordner oder ist unsichtbar (ihr Name beginnt mit einem Punkt).",
                 "Das Original kommt erst nach der Beobachtungszeit von einigen Minuten in den Papierkorb.",
             })}},
            {"Es erscheint kein Vorschlag",
             {HelpBlock::text(
                 "Es fehlen abgelegte Beispiele, oder das Dokument hat keinen Text. Legen Sie "
                 "einige Dokumente von Hand ab, prüfen Sie die Texterkennung von Scans oder legen "
                 "Sie eine feste Regel an.")}},
            {"Die Suche findet etwas nicht",
             {HelpBlock::text(
                 {"Sehen Sie im Informationsbereich unter „Text“ nach, ob das Dokument Text hat. "
                  "Starten Sie für einen Scan die Texterkennung, sonst „Text neu extrahieren“ "
                  "oder ",
                  settings("Klassifizierung", {"Textindex neu aufbauen"}), "."})}},
            {"„Die Bibliothek ist bereits geöffnet“",
             {HelpBlock::text("Ein anderes laufendes tessora nutzt denselben Bibliotheksordner; beenden Sie "
                              "es.")}},
            {"„Unvollständige Sicherung“ oder „Datei nicht gefunden“",
             {HelpBlock::text("Der Bibliotheksordner wurde nicht vollständig kopiert, oder unter „Files/“ "
                              "fehlen Dateien. Öffnen Sie eine vollständige Sicherung.")}},
        }};
}

// Picks one of two complete lists instead of adding or dropping single points. The list for a
// build without an update check quotes neither checkForUpdates nor the section Aktualisierung,
// which settingsTopic leaves out in the same case.
HelpBlock updates(const HelpFacts& facts) {
    if (facts.updateServer.isEmpty())
        return HelpBlock::bullets({
            "Diese Ausgabe von tessora enthält keine Update-Prüfung und sucht nie selbst nach neuen "
            "Versionen.",
            "Neue Versionen erhalten Sie auf dem Weg, auf dem Sie tessora bekommen haben, zum Beispiel über "
            "die "
            "Paketverwaltung Ihres Systems.",
            "Ihre Bibliothek bleibt bei einem Update erhalten; legen Sie vorher trotzdem eine Sicherung an.",
        });
    // This list speaks of a signature check, so it suits a build that has a key. ofThisBuild sees
    // to that: it names a server just when the feed address and the key are both there. The two
    // settings spans share a section but print differently, first the way „Einstellungen ›
    // Allgemein › Aktualisierung“, then the bare label of the switch.
    return HelpBlock::bullets({
        {menu(checkForUpdates), " sucht nach einer neuen Version."},
        {"Ob tessora regelmäßig von selbst sucht, stellen Sie unter ",
         settings("Allgemein", {"Aktualisierung"}), " mit ",
         setting("Allgemein", {"Aktualisierung", "Automatisch nach Updates suchen"}), " ein."},
        "Die Versionsliste ist signiert: tessora prüft ihre Signatur, bevor es eine neue Version anbietet, "
        "und "
        "öffnet dann deren Downloadseite.",
    });
}

// The facts matter in two places here, the block under „Updates“ and the last sentence under
// „Datenschutz“; both depend on whether updateServer is empty.
HelpTopic about(const HelpFacts& facts) {
    // arg belongs to the second text alone, where the server's name takes the place of %1; the
    // first has no placeholder. Both texts say which connections the program makes of its own
    // accord, so a new feature that connects to anything else by itself makes them untrue and has
    // to change them.
    const QString privacy =
        facts.updateServer.isEmpty()
            ? QStringLiteral(
                  "Von sich aus stellt tessora keine Verbindung ins Netz her und sendet nichts über "
                  "Ihre Dokumente.")
            : QStringLiteral(
                  "Von sich aus verbindet sich tessora nur mit %1, um nach Updates zu suchen, und "
                  "sendet nichts über Ihre Dokumente.")
                  .arg(facts.updateServer);
    // The privacy sentence is joined to a fixed opening, whose trailing space keeps the two apart.
    // The contact address is joined in the same way and is therefore ordinary text, not a span.
    // That paragraph also sends the reader to the version at the foot of the page. No block built
    // here contains it, so it has to come from whatever displays this topic.
    return {"about",
            "Beta, Updates, Datenschutz",
            "info.circle",
            "tessora ist eine kostenlose Beta.",
            {
                {"Beta",
                 {HelpBlock::text(
                     "tessora ist benutzbar, wird aber noch erprobt. Legen Sie eine Sicherung an, "
                     "bevor Sie wichtige Unterlagen damit verwalten, und danach regelmäßig; bewahren "
                     "Sie Originale auf, die Sie aufheben müssen.")}},
                {"Updates", {updates(facts)}},
                {"Datenschutz",
                 {HelpBlock::text("Dokumente, erkannter Text und das Gelernte bleiben auf diesem Rechner. " +
                                  privacy)}},
                {"Grenzen",
                 {HelpBlock::bullets({
                     "Keine Synchronisation, keine App für Telefon oder Tablet, kein Webserver.",
                     "Keine Versionierung, keine verschlüsselten Datenbanken.",
                     "Keine revisionssichere Archivierung.",
                 })}},
                {"Kontakt",
                 {HelpBlock::text(
                     "Fehlerberichte und Wünsche senden Sie bitte per E-Mail an " + contactAddress +
                     ". Hilfreich sind die Version (ganz unten auf dieser Seite), was Sie getan haben "
                     "und was geschehen ist. Bitte senden Sie keine echten Dokumente mit.")}},
            }};
}

}  // namespace

// The settings topic and the last one change with the facts; the two between them take none. The
// order in the braces is the order of the topics in the group.
HelpGroup referenceGroup(const HelpFacts& facts) {
    return {"reference", "Nachschlagen", {settingsTopic(facts), shortcuts(), problems(), about(facts)}};
}

}  // namespace tessora::helpcontent
