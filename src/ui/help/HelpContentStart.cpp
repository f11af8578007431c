// The first two groups of the manual: getting started, and the daily work of importing, filing,
// organising, searching and reading. Every quoted menu command and settings label is a span of its
// own, so that the quotes can be checked against the menu bar and the settings window.

#include "ui/help/HelpContentShared.h"
#include "ui/window/ShortcutText.h"

namespace tessora::helpcontent {

namespace {

// The only builder in this namespace that takes the facts: the default library folder is joined
// into the first step as ordinary prose, so the path shown follows the facts it is given. The
// numbers "1." to "5." are typed into the headings, so a section that is inserted, moved or
// removed means renumbering the later ones by hand. The order is a path the reader walks: a
// library must exist before groups, and groups before a document can be filed.
HelpTopic firstSteps(const HelpFacts& facts) {
    // The braces fill HelpTopic by position: id, title, symbol, intro, sections. The first three
    // are all strings, so swapping two of them still compiles. A text with a quote in it is a
    // braced run of spans, and HelpText::plain() joins spans without a separator, so the prose
    // must bring its own blanks: "oder " before item(fileInto) and " in eine Gruppe." after it.
    // Brackets work the same way: "(" ends one span, keys(newGroup) follows, and ")" opens the
    // next.
    return {
        "first-steps",
        "Erste Schritte",
        "flag.checkered",
        "In wenigen Minuten vom leeren Programm zum ersten abgelegten Dokument.",
        {
            {"1. Bibliothek anlegen",
             {HelpBlock::steps({
                  "Beim ersten Start schlägt tessora den Ordner „" + facts.defaultLibraryFolder + "“ vor.",
                  "Mit „Ordner wählen …“ wählen Sie stattdessen einen anderen Ordner, der leer oder neu ist.",
                  "„Bibliothek anlegen“ erstellt darin die Datenbank, den Ordner für die gespeicherten "
                  "Dokumente und den Importordner.",
              }),
              HelpBlock::tip("Wenn Sie schon eine Bibliothek haben, wählen Sie „Bestehende Bibliothek "
                             "suchen …“.")}},
            {"2. Gruppen anlegen",
             {HelpBlock::text({"Gruppen sind Ihre Ablagestruktur, zum Beispiel Rechnungen, Verträge oder "
                               "Versicherungen. Eine neue Gruppe legen Sie mit der Plus-Schaltfläche neben "
                               "„Gruppen“ in der Seitenleiste an (",
                               keys(newGroup),
                               "); mit einem Rechtsklick auf eine Gruppe legen Sie Untergruppen an."})}},
            {"3. Dokumente importieren",
             {HelpBlock::text(
                  {"Legen Sie Dateien in den Importordner, ziehen Sie sie ins Fenster oder wählen "
                   "Sie sie mit ",
                   menu(importFiles), " aus. Sie erscheinen im Posteingang."}),
              HelpBlock::warning({"Standardmäßig legt tessora die Originale nach einigen Minuten in den "
                                  "Papierkorb des Rechners. Das schalten Sie unter ",
                                  settings("Allgemein"), " ab."})}},
            {"4. Ablegen und lernen lassen",
             {HelpBlock::steps({
                  "Wählen Sie ein Dokument im Posteingang aus.",
                  {"Legen Sie es mit „Andere Gruppe“ oder ", item(fileInto), " in eine Gruppe."},
                  {"Nach einigen Ablagen zeigen neue Dokumente einen Vorschlag, den Sie mit „Ablegen“ (",
                   keys(acceptSuggestion), ") übernehmen."},
              }),
              HelpBlock::tip("Je mehr Dokumente eine Gruppe enthält, desto besser werden ihre Vorschläge.")}},
            {"5. Sicherung einrichten",
             {HelpBlock::text({"tessora ist eine Beta. Sichern Sie Ihre Bibliothek regelmäßig mit ",
                               menu(createBackup), "."})}},
        }};
}

// Takes no facts because the folder is described only by the names inside it, never by its full
// path. Those names (tessora.sqlite, Files/, Import/) are literals here, so a change to the layout
// on disk has to be repeated in this table, in the warning under it and in the last step of the
// move.
HelpTopic library() {
    // The steps for moving depend on their order. While the program runs, the database has its
    // "-wal" companion, and in SQLite's write-ahead mode recent changes may be only there;
    // quitting first lets the copied folder hold a complete state. The scanner's path comes last
    // because the new "Import" folder exists only after the copy. The button for opening another
    // library is quoted twice, once by its own label and once with its section "Bibliothek" before
    // it, so renaming it means changing both.
    return {
        "library",
        "Die Bibliothek",
        "folder",
        "Alle Dokumente, ihre Daten und alles Gelernte liegen in einem Ordner auf Ihrem Rechner.",
        {
            {"Aufbau",
             {rows({
                  {"tessora.sqlite",
                   "Die Datenbank mit Gruppen, Metadaten, erkanntem Text und dem Gelernten. Solange tessora "
                   "läuft, liegen ihre Begleitdateien „tessora.sqlite-wal“ und „tessora.sqlite-shm“ "
                   "daneben."},
                  {"Files/",
                   "Die Dokumente selbst, in Unterordnern mit internen Namen. Öffnen Sie sie über tessora "
                   "oder mit „Im Dateimanager zeigen“."},
                  {"Import/", "Der überwachte Eingangsordner, zum Beispiel als Ziel Ihres Scanners."},
              }),
              HelpBlock::warning("Ändern, verschieben oder löschen Sie nichts unter „Files/“ von Hand.")}},
            {"Speicherort",
             {HelpBlock::bullets({
                 "Cloud-Ordner (etwa von Nextcloud, Dropbox, OneDrive oder Google Drive) und Netzwerkordner "
                 "lehnt tessora ab, weil die Datenbank dort nicht zuverlässig arbeitet.",
                 "Fehlt der Ordner beim Start (verschoben oder externes Laufwerk nicht angeschlossen), fragt "
                 "tessora nach seinem Ort, statt eine leere Bibliothek anzulegen.",
                 "Eine Bibliothek kann immer nur in einem laufenden tessora geöffnet sein.",
             })}},
            {"Wechseln und umziehen",
             {HelpBlock::text({"Eine andere Bibliothek öffnen Sie mit ",
                               settings("Allgemein", {"Andere Bibliothek öffnen …"}), ". So ziehen Sie um:"}),
              HelpBlock::steps({
                  "Beenden Sie tessora.",
                  "Kopieren Sie den ganzen Bibliotheksordner an den neuen Ort.",
                  {"Starten Sie tessora und wählen Sie den neuen Ordner, beim Start oder mit ",
                   setting("Allgemein", {"Bibliothek", "Andere Bibliothek öffnen …"}), "."},
                  "Schreibt ein Scanner in den Importordner, tragen Sie dort den neuen Pfad des Ordners "
                  "„Import“ der Bibliothek ein.",
              })}},
        }};
}

// Every label on this page is prose inside typographic quotes; no helper for menu or settings
// quotes is called. The check in HelpQuotes looks only at spans of those kinds, so a renamed
// sidebar entry, sort order or button raises no complaint there and has to be followed here by
// hand.
HelpTopic window() {
    // The rows stand in the order the sidebar is explained to the reader, and the 30 days of
    // "Zuletzt hinzugefügt" are a literal in the text. Neighbouring string literals are joined by
    // the compiler into one string, so "„Alle " and "ablegen in …“" form a single label; the blank
    // before the closing quote of the first piece is what keeps the words apart. A comma between
    // two such pieces would instead start a new bullet or a new cell.
    return {
        "window",
        "Das Fenster",
        "macwindow",
        "Links die Seitenleiste, in der Mitte die Dokumentliste, rechts Vorschau und Informationen.",
        {
            {"Seitenleiste",
             {rows({
                 {"Posteingang", "Neue Dokumente, die noch nicht abgelegt sind."},
                 {"Alle Dokumente", "Alles außer dem Papierkorb."},
                 {"Zuletzt hinzugefügt", "Die Dokumente der letzten 30 Tage."},
                 {"Papierkorb", "Gelöschte Dokumente, bis Sie sie endgültig löschen."},
                 {"Gruppen", "Ihre Ablagestruktur, beliebig tief verschachtelt."},
                 {"Importordner", "Ein Menü, um den Importordner zu öffnen oder ihn sofort zu prüfen."},
                 {"Stichwörter", "Alle vergebenen Stichwörter; ein Klick zeigt ihre Dokumente."},
             })}},
            {"Liste und Vorschau",
             {HelpBlock::bullets({
                 "Die Reihenfolge der Liste wählen Sie darüber: „Hinzugefügt“, „Name“ oder „Geändert“.",
                 "Die Vorschau zeigt PDFs, Bilder und Textdateien; andere Dateitypen öffnen Sie mit „In der "
                 "Standard-App öffnen“.",
                 "Den Informationsbereich rechts blenden Sie mit der Schaltfläche „Informationen“ in der "
                 "Werkzeugleiste ein und aus.",
                 "Mehrere Dokumente wählen Sie mit gedrückter Strg- oder Umschalttaste aus; dann stehen "
                 "„Alle "
                 "ablegen in …“ und „In den Papierkorb“ bereit.",
             })}},
        }};
}

// The intro promises four ways and the first table has four rows, so adding or dropping a way
// means changing both. Two of the row keys come from labelled() with the command they describe,
// while "Importordner" and "Drag & Drop" are plain text because no menu command stands behind
// them.
HelpTopic importTopic() {
    // All waiting times are literals in the prose, so a change to the import timing has to be
    // repeated here. They build on each other: a text file unchanged for about 3 seconds is taken;
    // a PDF without its end marker is not, and waits until it is complete or has been unchanged
    // for two minutes, when it is taken with a warning. A file still being written after 10
    // minutes is given up and named. The 3 minutes of watching start only after the import, which
    // is why the next section says originals go to the bin some minutes later.
    return {
        "import",
        "Import",
        "tray.and.arrow.down",
        "Auf vier Wegen kommen Dokumente in die Bibliothek.",
        {
            {"Wege",
             {rows({
                  {"Importordner",
                   "Was im Importordner der Bibliothek liegt, übernimmt tessora beim Start und laufend – das "
                   "ideale Ziel für Ihren Scanner."},
                  {labelled("Dateien importieren", importFiles),
                   "Die gewählten Dateien kommen in den Posteingang."},
                  {labelled("Ordner importieren", importFolder),
                   "Ein Ordner wird mit seinen Unterordnern zu Gruppen; seine Dateien gelten als abgelegt."},
                  {"Drag & Drop",
                   "Dateien, die Sie auf das Fenster ziehen, kommen in den Posteingang; auf eine Gruppe "
                   "gezogene "
                   "Dateien werden dort abgelegt."},
              }),
              HelpBlock::text({menu(scanImportFolder), " übernimmt den Inhalt des Importordners sofort."})}},
            {"Dateien, die noch geschrieben werden",
             {HelpBlock::bullets({
                 "Eine Datei wird übernommen, sobald sie etwa 3 Sekunden lang unverändert ist.",
                 "PDF-, JPEG- und PNG-Dateien ohne ihr Endekennzeichen warten, bis sie vollständig sind; "
                 "bleiben "
                 "sie zwei Minuten lang unverändert, übernimmt tessora sie trotzdem, mit einer Warnung.",
                 "Wird eine Datei nach 10 Minuten noch geschrieben, hört tessora auf, auf sie zu warten, und "
                 "nennt sie; importieren Sie sie erneut, sobald sie fertig ist.",
                 "Danach beobachtet tessora die Quelle noch 3 Minuten: Schreibt ein Scanner nach einer Pause "
                 "weiter, ersetzt die vollständige Datei die Teilkopie, und Gruppe, Stichwörter und "
                 "Metadaten "
                 "bleiben erhalten.",
             })}},
            {"Originale und Duplikate",
             {HelpBlock::warning(
                  {"Standardmäßig legt tessora die Originale nach dem Import in den Papierkorb "
                   "des Rechners, auf jedem Weg (auch bei ",
                   item(importFiles), ", ", item(importFolder),
                   " und Drag & Drop), jeweils nach der Beobachtungszeit von einigen Minuten. "
                   "Sollen sie liegen bleiben, schalten Sie ",
                   setting("Allgemein", {"Import", "Originale nach dem Import in den Papierkorb"}), " unter ",
                   settings("Allgemein"), " aus."}),
              HelpBlock::bullets({
                  "Eine Datei mit demselben Inhalt wie ein vorhandenes Dokument wird nicht noch einmal "
                  "importiert "
                  "und bleibt, wo sie ist.",
                  "Liegt das vorhandene Dokument im Papierkorb, wird die Datei wieder importiert.",
              })}},
            {"Dateitypen",
             {HelpBlock::text(
                  "Ablegen lässt sich jede Datei. Durchsuchbaren Text liest tessora aus PDFs, "
                  "Textdateien (darunter TXT, Markdown, CSV, RTF und HTML) sowie Word- und "
                  "OpenDocument-Dateien; Bilder und andere Formate werden ohne Text gespeichert."),
              HelpBlock::tip(
                  {"Unterordner des Importordners werden nicht automatisch verarbeitet; nehmen Sie "
                   "für sie ",
                   item(importFolder), "."})}},
        }};
}

// Goes from the single suggestion to filing by hand, then to filing without the user, and last to
// what both rest on: fixed rules and learning. The thresholds and the minimum of three documents
// appear in two sections, once for filing the whole inbox and once for automatic filing, so a
// changed limit has to be followed in both.
HelpTopic filing() {
    return {
        "filing",
        "Posteingang und Ablage",
        "wand.and.stars",
        "tessora schlägt für neue Dokumente eine Gruppe vor und lernt aus jeder Ihrer Ablagen.",
        {
            {"Vorschläge",
             {HelpBlock::bullets({
                 "Über der Vorschau steht die vorgeschlagene Gruppe mit ihrer Sicherheit in Prozent.",
                 {"„Ablegen“ (", keys(acceptSuggestion),
                  ") übernimmt den Vorschlag, „Andere Gruppe“ wählt ein anderes Ziel."},
                 "„Warum?“ zeigt die entscheidenden Wörter, ähnliche Dokumente und passende Regeln.",
                 "In der Liste ist ein Vorschlag grün, wenn er den eingestellten Schwellwert erreicht, sonst "
                 "orange oder grau.",
             })}},
            {"Weitere Wege zum Ablegen",
             {HelpBlock::bullets({
                  "Ziehen Sie ein Dokument aus der Liste auf eine Gruppe in der Seitenleiste.",
                  {"Rechtsklick › „Ablegen in“ oder das Menü ", menu(fileInto), "."},
                  "Im Informationsbereich ändern Sie unter „Ablage“ die Gruppe oder legen das Dokument "
                  "zurück in "
                  "den Posteingang.",
                  "„Sichere Vorschläge ablegen“ unter der Liste des Posteingangs legt jedes Dokument ab, "
                  "dessen "
                  "Vorschlag sicher genug ist: mindestens 60\u00A0% oder Ihr Schwellwert, je nachdem, was "
                  "höher ist, "
                  "und in eine Gruppe, die schon mindestens drei Dokumente enthält.",
              }),
              HelpBlock::tip(
                  {"Die letzte einzelne Ablage machen Sie mit „Rückgängig“ in der Meldung unten oder "
                   "mit ",
                   keys(undoFiling), " rückgängig; steht die Tastatur in keinem Textfeld, auch mit ",
                   keys(undo), "."})}},
            {"Automatisch ablegen",
             {HelpBlock::text(
                 {"Mit ",
                  setting("Allgemein", {"Automatische Ablage", "Sichere Vorschläge automatisch ablegen"}),
                  " unter ", settings("Allgemein", {"Automatische Ablage"}),
                  " legt tessora neue Dokumente selbst ab; anfangs ist das ausgeschaltet. Abgelegt wird nur, "
                  "wenn der ",
                  setting("Allgemein", {"Automatische Ablage", "Schwellwert"}),
                  " erreicht ist (anfangs 75\u00A0%), die Gruppe mindestens drei Dokumente enthält und "
                  "– mit ",
                  setting("Allgemein", {"Automatische Ablage", "Nur bei eindeutigem Ergebnis"}),
                  " – der Abstand zum zweitbesten Vorschlag groß genug ist."})}},
            {"Feste Regeln",
             {HelpBlock::text(
                 {"Unter ", settings("Klassifizierung", {"Feste Regeln"}),
                  " ordnen Sie einer Gruppe Stichwörter zu, zum Beispiel „Stadtwerke Strom“ der "
                  "Gruppe für Rechnungen. Alle Wörter eines Stichworts müssen im Dokument "
                  "vorkommen. Regeln haben Vorrang vor dem Gelernten und wirken ohne jede frühere "
                  "Ablage."})}},
            {"Was gelernt wird",
             {HelpBlock::text({"tessora lernt aus abgelegten Dokumenten: aus ihrem Text, ihrem Namen und der "
                               "gewählten Gruppe. ",
                               settings("Klassifizierung"),
                               " zeigt die gelernten Stichwörter jeder Gruppe, und ",
                               setting("Klassifizierung", {"Modell", "Jetzt neu lernen"}),
                               " baut das Modell neu auf. Alles geschieht auf diesem Rechner."})}},
        }};
}

// Groups come first because they are the filing structure itself; the second section then follows
// the fields of a single document. The bullet on deleting a group makes a promise about user data,
// namely that documents move to the parent group or the inbox and none is deleted, so it must stay
// in step with what deleting really does.
HelpTopic organizing() {
    // The rows tell apart fields that save themselves (keywords, comment) from those that need a
    // confirmation (name, document data), so a field that changes its way of saving needs a new
    // text here. The Return key is written by shortcutText() so that it reads like the other keys
    // in the manual, but it enters the text as a plain string: it belongs to an input field, not
    // to a menu command, and is not gathered as a quote.
    return {
        "organizing",
        "Ordnen und beschriften",
        "tag",
        "Gruppen, Stichwörter und Dokumentdaten machen Dokumente leicht wiederauffindbar.",
        {
            {"Gruppen",
             {HelpBlock::bullets({
                 {"Eine neue Gruppe entsteht mit der Plus-Schaltfläche in der Seitenleiste oder mit ",
                  keys(newGroup), "."},
                 "Ein Rechtsklick auf eine Gruppe bietet eine neue Untergruppe, Umbenennen und Löschen an.",
                 "Löschen Sie eine Gruppe mit ihren Untergruppen, kommen deren Dokumente in die "
                 "übergeordnete "
                 "Gruppe oder in den Posteingang; kein Dokument wird gelöscht.",
             })}},
            {"Informationsbereich",
             {rows({
                  {"Name",
                   {"Ändern und mit ", shortcutText(QKeySequence(Qt::Key_Return)),
                    " oder „Namen speichern“ bestätigen."}},
                  {"Stichwörter", "Durch Kommas getrennt; sie werden automatisch gespeichert."},
                  {"Kommentar", "Freier Text; er wird automatisch gespeichert."},
                  {"Bewertung",
                   "Null bis fünf Sterne; ein zweiter Klick auf denselben Stern setzt sie zurück."},
                  {"Dokumentdaten",
                   "Absender, Dokumenttyp und Dokumentdatum, bestätigt mit „Dokumentdaten speichern“."},
                  {"Text", "Zeigt den erkannten Text oder liest ihn neu aus der Datei."},
                  {"Aktionen", "Im Dateimanager zeigen, in der Standard-App öffnen, exportieren."},
              }),
              HelpBlock::text("Die Fahne oben rechts in der Dokumentansicht markiert wichtige Dokumente.")}},
        }};
}

// The one topic of this namespace whose intro is a run of spans instead of a single string,
// because it quotes the shortcut of the search field. That quote is still found by the check,
// since helpQuotes() reads intros as well as headings and blocks.
HelpTopic searching() {
    // The syntax table describes the search for documents, not the filter of the manual itself.
    // HelpTopic::matches() knows no operators: there "strom OR gas" means three words that must
    // all occur, and "-mahnung" is looked up with its minus sign. The left cells are therefore
    // plain examples to be typed as they stand, and should stay free of typographic quotes or
    // extra blanks that a reader might copy into the search field.
    return {
        "search",
        "Suchen",
        "magnifyingglass",
        {"Das Suchfeld oben rechts (", keys(search),
         ") durchsucht Namen, Volltext und Stichwörter aller Dokumente außerhalb des Papierkorbs."},
        {
            {"Suchsyntax",
             {rows({
                  {"strom rechnung", "Beide Wörter müssen vorkommen; Wortanfänge genügen."},
                  {"strom OR gas", "Eines der Wörter genügt."},
                  {"rechnung -mahnung", "Mit dem ersten Wort und ohne das zweite."},
                  {"name:vertrag", "Sucht nur im Namen."},
                  {"text:kündigung", "Sucht nur im erkannten Text."},
                  {"tag:steuer", "Sucht nur in den Stichwörtern."},
              }),
              HelpBlock::text("Groß- und Kleinschreibung spielen keine Rolle, und ein ohne Umlaut getipptes "
                              "Wort findet es auch mit Umlaut.")}},
            {"Ergebnisse",
             {HelpBlock::bullets({
                  "Treffer sind nach Relevanz sortiert und zeigen einen Ausschnitt des Textes.",
                  "Über der Trefferliste filtern Sie nach „Alle“, „Nur PDFs“, „Posteingang“ oder „Abgelegt“.",
                  "Der Suchbegriff ist in der PDF-Vorschau hervorgehoben.",
                  "Das Kreuz im Suchfeld beendet die Suche.",
              }),
              HelpBlock::tip("Findet die Suche einen Scan nicht, fehlt ihm meist noch die Texterkennung.")}},
        }};
}

// Covers both halves of working with PDFs: making scans searchable, then reading and marking. The
// closing text links them, because it promises that marks and notes survive a text recognition
// that writes into the same PDF file.
HelpTopic pdf() {
    // The intro is two literals joined into one string, with the blank at the end of the first.
    // The zoom cell alternates prose and keys in seven spans, so each bracket opens in one piece
    // of prose and closes in the next; removing a key means mending the prose on both sides. Zoom
    // commands belong to the preview and not to the menu bar, which is why HelpSpan has a kind of
    // its own for them and the menu check passes over it.
    return {
        "pdf",
        "PDF und Texterkennung",
        "text.viewfinder",
        "Scans werden durch die Texterkennung Tesseract durchsuchbar; PDFs können Sie lesen, markieren und "
        "mit Notizen versehen.",
        {
            {"Texterkennung (OCR)",
             {HelpBlock::bullets({
                  "PDFs ohne brauchbare Textebene werden beim Import und beim Start automatisch erkannt; "
                  "beides lässt sich abschalten.",
                  "Für ein Dokument: „OCR starten“ im Hinweis über der Vorschau oder Rechtsklick › „OCR – "
                  "durchsuchbar machen“.",
                  {"Für die ganze Bibliothek: ", menu(ocrAllScans), " oder ", settings("OCR"), "."},
                  "Konnte tessora den Text eines PDFs nicht lesen, sagt das der Hinweis über der Vorschau; "
                  "gelesen wird er beim nächsten Öffnen der Bibliothek oder sofort mit „Jetzt lesen“, und "
                  "erst der gelesene Text entscheidet, ob das PDF eine Texterkennung braucht.",
                  "Der erkannte Text wird unsichtbar ins PDF geschrieben, sodass auch andere Programme und "
                  "die "
                  "Dateisuche Ihres Systems ihn finden.",
                  "Standardmäßig bleibt das Original daneben erhalten, als „original-“ mit dem Dateinamen.",
                  "Erkannt wird Deutsch und Englisch oder eine der beiden Sprachen allein.",
                  "Während der Erkennung zeigt eine Leiste unten im Fenster Dokument und Seite; „Abbrechen“ "
                  "beendet den Lauf nach der aktuellen Seite, und noch nicht bearbeitete Scans bleiben für "
                  "einen späteren Start offen.",
              }),
              HelpBlock::warning("Gedruckter Text wird gut erkannt; Handschrift, Tabellen und sehr kleine "
                                 "Schrift sind unzuverlässig, und einzelne Bilddateien (JPEG, TIFF) bekommen "
                                 "keine Texterkennung.")}},
            {"Werkzeuge über der PDF-Vorschau",
             {rows({
                  {"Lesezeichen",
                   "Ein Lesezeichen auf der aktuellen Seite setzen, zu einem springen oder es "
                   "löschen."},
                  {"Lesemodus", "Das PDF in einer großen Leseansicht öffnen."},
                  {"Markieren", "Erst Text im PDF auswählen, dann markieren."},
                  {"Notiz", "Eine Notiz an die aktuelle Seite heften."},
                  {"Zoom",
                   {"Mit den Lupen neben dem Feld „Vergrößerung“ vergrößern (", keys(zoomIn),
                    ") und verkleinern (", keys(zoomOut), "); im Feld „Seitenbreite“ (", keys(fitWidth),
                    "), „Ganze Seite“ oder eine Stufe in Prozent wählen."}},
              }),
              HelpBlock::text("Bei wenig Platz zeigen die Werkzeuge nur Symbole; ihre Namen erscheinen, wenn "
                              "Sie mit der Maus darauf zeigen. Markierungen und Notizen werden in der "
                              "PDF-Datei gespeichert und überstehen die Texterkennung.")}},
        }};
}

}  // namespace

// The facts are handed on to firstSteps() alone. The order in the braces is the order of the
// topics within the group, which HelpLibrary::topics() keeps. Each call builds the texts anew;
// HelpLibrary::groups() is what keeps a finished manual.
HelpGroup startGroup(const HelpFacts& facts) {
    return {"start", "Einstieg", {firstSteps(facts), library(), window()}};
}

// The parameter has no name because none of the five topics depends on the build; it is there so
// that both group functions can be called alike. The order follows a document's way through the
// program: brought in, filed, described, found and read. A new topic needs an id that no other
// topic in any group uses.
HelpGroup workGroup(const HelpFacts&) {
    return {"work", "Arbeiten", {importTopic(), filing(), organizing(), searching(), pdf()}};
}

}  // namespace tessora::helpcontent
