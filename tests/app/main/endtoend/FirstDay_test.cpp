// The first day with the real program, on an X server of its own, as a user spends it (the
// scenario first-day): the setup view of an empty home, a new library, a scan and a text PDF dropped onto
// the window and a third file put into the import folder by this test, the scan recognised and found by
// one of its words, groups made in the sidebar, documents filed by drag and drop and through the group
// picker, the learnt suggestion accepted and undone, inspector edits, Strg+Q; then a second start that
// finds the edits.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ScenarioProgram.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

QByteArray letter(const QStringList& lines) {
    TextPage page;
    page.mediaBox = QRectF(0, 0, 595, 842);
    page.start = QPointF(60, 760);
    page.fontPoints = 12;
    page.lines = lines;
    return textPagesPDF({page});
}

QByteArray invoice(const QString& kind) {
    return letter({"Stadtwerke Musterstadt GmbH", kind + " Rechnung Kundennummer 4711",
                   "Verbrauch Zaehlerstand Abschlag Grundgebuehr", "Rechnung der Stadtwerke Musterstadt"});
}

// The parts of a line joined by " | ", sorted.
QString sorted(const std::optional<QString>& line) {
    QStringList parts = line.value_or(QString()).split(" | ");
    parts.sort();
    return parts.join(" | ");
}

// The lines that start with `prefix` (without it) in the order the program wrote them.
std::optional<QString> next(Program& program, const QString& prefix) {
    return program.lineStartingWith(prefix, runLimitMs);
}

TEST(FirstDayTest, SetupImportOCRGroupsSuggestionInspectorAndSecondStart) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    QDir().mkpath(dir.file("Eingang"));
    ScanPage scan;
    scan.size = QSizeF(595, 240);
    scan.fontPoints = 20;
    scan.lines =
        QStringList{"Stadtwerke Musterstadt GmbH", "Stromrechnung für März 2024",
                    "Kundennummer 4711 · Zählerstand 18342", "Grundgebühr und Verbrauch: 62,00 Euro"};
    dir.write("Eingang/Stromrechnung.pdf", scannedPDF({scan}));
    dir.write("Eingang/Hausrat.pdf",
              letter({"Hausratversicherung Versicherungsschein", "Police Nummer 99 8812",
                      "Beitrag jaehrlich 84 Euro", "Versicherung Vertrag Police"}));
    dir.write("Eingang/Gasrechnung.pdf", invoice("Gas"));

    // The sidebar at the end of the first day, and as the second start finds it.
    const QString sidebar =
        "Posteingang 1 | Alle Dokumente 4 | Zuletzt hinzugefügt | Papierkorb | Rechnungen 2 | Versicherungen "
        "1 | "
        "Importordner | Energie 1 | Stadtwerke 1";
    {
        Program first({}, "first-day:" + dir.file("Eingang"));
        const std::optional<QString> setup = next(first, "setup ");
        ASSERT_TRUE(setup) << first.report();
        EXPECT_EQ(*setup, "~/Documents/tessora | Bibliothek anlegen");

        const std::optional<QString> onboarding = next(first, "onboarding ");
        ASSERT_TRUE(onboarding) << first.report();
        const std::optional<QString> importFolder = next(first, "ready ");
        ASSERT_TRUE(importFolder) << first.report();
        EXPECT_EQ(*onboarding,
                  "Bibliothek ist bereit | Legen Sie PDFs in den Importordner oder importieren Sie sie "
                  "direkt. tessora übernimmt sie in den Posteingang und sortiert sie mit der Zeit immer "
                  "besser ein. | Importordner: " +
                      *importFolder + " | PDFs importieren | Ordner übernehmen | Datenübernahme");
        // Written beside the folder and moved in whole, as a scanner finishing its file would.
        const QString written = dir.write("Wasserrechnung.pdf", invoice("Wasser"));
        ASSERT_TRUE(QFile::rename(written, *importFolder + "/Wasserrechnung.pdf"));

        // The drop and the import folder's file may come in either order.
        EXPECT_EQ(sorted(next(first, "inbox ")), "Hausrat | Stromrechnung | Wasserrechnung")
            << first.report();
        EXPECT_EQ(sorted(next(first, "progress ")),
                  "Importiere 1 Datei aus dem Importordner | Importiere 2 Dateien")
            << first.report();
        EXPECT_EQ(next(first, "recognising "), "Texterkennung · Dokument 1 von 1") << first.report();
        const std::optional<QString> ocr = next(first, "toast ");
        ASSERT_TRUE(ocr) << first.report();
        EXPECT_EQ(*ocr, "OCR: 1 Dokument durchsuchbar gemacht");

        const std::optional<QString> found = next(first, "found ");
        ASSERT_TRUE(found) << first.report();
        EXPECT_EQ(*found, "Grundgebühr → Stromrechnung");
        EXPECT_EQ(next(first, "marked "), "1 drawn")
            << "the word's one place on the scan; " << first.report();

        EXPECT_EQ(next(first, "group "), "Rechnungen") << first.report();
        EXPECT_EQ(next(first, "group "), "Versicherungen") << first.report();
        EXPECT_EQ(next(first, "dragged "), "Stromrechnung → Rechnungen") << first.report();
        EXPECT_EQ(next(first, "toast "), "„Stromrechnung“ → Rechnungen") << first.report();
        EXPECT_EQ(next(first, "picked "), "Hausrat → Versicherungen | „Hausrat“ → Versicherungen")
            << first.report();
        EXPECT_EQ(next(first, "picked "), "Wasserrechnung → Rechnungen | „Wasserrechnung“ → Rechnungen")
            << first.report();

        EXPECT_EQ(next(first, "suggested "), "Rechnungen") << first.report();
        EXPECT_EQ(next(first, "toast "), "„Gasrechnung“ → Rechnungen") << first.report();
        EXPECT_EQ(next(first, "toast "), "Ablegen rückgängig gemacht.") << first.report();
        EXPECT_EQ(next(first, "inbox "), "Gasrechnung") << first.report();

        EXPECT_EQ(next(first, "sidebar "), sidebar) << first.report();
        EXPECT_TRUE(next(first, "edited")) << first.report();
        EXPECT_EQ(first.exitCode(30000), 0) << "Strg+Q ends the program; " << first.report();
    }

    Program second({}, "first-day:again");
    EXPECT_EQ(next(second, "sidebar "), sidebar) << second.report();
    EXPECT_EQ(next(second, "inspector "),
              "Gasrechnung Januar | Energie, Stadtwerke | Abschlag prüfen – zu hoch? | 31.01.2024")
        << second.report();
    EXPECT_EQ(second.exitCode(30000), 0) << second.report();
}

}  // namespace
}  // namespace tessora::test
