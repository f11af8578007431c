// The second day with a library, as a user spends it in the real program on its own X server: a text
// PDF made into a library by a first start (import-and-search), then a second start that marks text and
// writes a note into the PDF, sets and follows a bookmark, looks up a shortcut in the help and makes a
// backup with it, restores that backup as the new library, exports it and checks its integrity
// (second-day). What the windows showed comes back as the program's lines; what must be on disk is
// checked here, beside the program.
#include <gtest/gtest.h>
#include <poppler-qt6.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <memory>

#include "ScenarioProgram.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

const QString noteText = QStringLiteral("Zählerstand im Januar ablesen");

QByteArray twoPagePDF() {
    TextPage first;
    first.mediaBox = QRectF(0, 0, 595, 842);
    first.start = QPointF(60, 760);
    first.fontPoints = 12;
    first.lines = QStringList{"Stromrechnung der Stadtwerke fuer das Jahr 2024", "Kundennummer 4711",
                              "Jahresverbrauch 2300 Kilowattstunden", "Abschlag monatlich 62 Euro"};
    TextPage second = first;
    second.lines = QStringList{"Zaehlerstand alt 10400 neu 12700", "Zahlbar bis zum 15. Maerz 2025"};
    return textPagesPDF({first, second});
}

// The one stored PDF in the library's file store.
QString storedPDF(const QString& library) {
    QStringList found;
    QDirIterator files(library + "/Files", {"*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) found << files.next();
    return found.size() == 1 ? found.front() : QString();
}

// What the stored PDF holds on its first page: "highlight" and "note:<text>" per annotation.
QStringList annotationsOnFirstPage(const QString& pdf) {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    if (!document || document->numPages() < 1) return {"unreadable " + pdf};
    QStringList kinds;
    for (const std::unique_ptr<Poppler::Annotation>& annotation : document->page(0)->annotations()) {
        if (annotation->subType() == Poppler::Annotation::AHighlight) kinds << "highlight";
        if (annotation->subType() == Poppler::Annotation::AText) kinds << "note:" + annotation->contents();
    }
    return kinds;
}

TEST(SecondDayTest, AnnotateBookmarkHelpBackupRestoreExportAndCheck) {
    ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
    TempDir dir;
    const QString library = dir.file("Bibliothek");
    {
        Program first(library, "import-and-search:Jahresverbrauch");
        const std::optional<QString> importFolder = first.lineStartingWith("ready ", startLimitMs);
        ASSERT_TRUE(importFolder) << first.report();
        const QString written = dir.write("Stromrechnung.pdf", twoPagePDF());
        ASSERT_TRUE(QFile::rename(written, *importFolder + "/Stromrechnung.pdf"));
        ASSERT_TRUE(first.lineStartingWith("found ", runLimitMs)) << first.report();
        ASSERT_EQ(first.exitCode(30000), 0) << first.report();
    }

    const QString backups = dir.file("Sicherungen");
    const QString restores = dir.file("Wiederhergestellt");
    const QString exports = dir.file("Exporte");
    for (const QString& folder : {backups, restores, exports}) ASSERT_TRUE(QDir().mkpath(folder));
    Program second(library, "second-day:" + backups + "|" + restores + "|" + exports);
    const auto line = [&second](const QString& prefix) {
        return second.lineStartingWith(prefix, runLimitMs).value_or("(none)");
    };
    EXPECT_TRUE(line("selected ").contains("Stromrechnung der Stadtwerke")) << second.report();
    EXPECT_NE(line("highlighted"), "(none)") << second.report();
    EXPECT_NE(line("noted"), "(none)") << second.report();
    EXPECT_EQ(line("followed "), "Jahreswerte to page 2") << second.report();
    EXPECT_EQ(line("help shows "), "Strg+Umschalt+B for Sicherung erstellen") << second.report();
    // Every command that has keys: those of the menus and the PDF preview's zoom.
    EXPECT_EQ(line("help shortcuts in the menus "), "22") << second.report();
    const QString backup = line("backup ");
    EXPECT_TRUE(backup.startsWith("tessora-Sicherung-")) << second.report();
    const QString active = line("active ");
    EXPECT_TRUE(active.startsWith(restores + "/tessora-Wiederherstellung-")) << second.report();
    EXPECT_EQ(line("settings show "), active) << second.report();
    EXPECT_NE(line("restored marks shown"), "(none)") << second.report();
    EXPECT_EQ(line("followed "), "Jahreswerte to page 2") << "in the restored library; " << second.report();
    const QString exported = line("exported ");
    EXPECT_TRUE(exported.startsWith("tessora-Export-")) << second.report();
    EXPECT_NE(line("integrity ok"), "(none)") << second.report();
    ASSERT_EQ(second.exitCode(30000), 0) << second.report();

    // The marks are in the stored file, and in the copies the backup and the restore made of it.
    const QStringList annotated{"highlight", "note:" + noteText};
    for (const QString& folder : {library, backups + "/" + backup, active}) {
        EXPECT_TRUE(QFile::exists(folder + "/tessora.sqlite")) << folder.toStdString();
        EXPECT_EQ(annotationsOnFirstPage(storedPDF(folder)), annotated) << folder.toStdString();
    }

    QFile table(exports + "/" + exported + "/metadaten.csv");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << table.fileName().toStdString();
    const QStringList rows = QString::fromUtf8(table.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0], "Name;Gruppe;Dokumentdatum;Absender;Typ;Stichwörter;Bewertung;Kommentar;Datei");
    EXPECT_TRUE(rows[1].startsWith("\"Stromrechnung\";\"Posteingang\";")) << rows[1].toStdString();
    EXPECT_EQ(annotationsOnFirstPage(exports + "/" + exported + "/Posteingang/Stromrechnung.pdf"), annotated);

    // The restored library is the one the program now opens by itself, with the first one gone.
    ASSERT_TRUE(QDir().rename(library, library + "-alt"));
    Program third(QString(), "expect:Stromrechnung");
    EXPECT_TRUE(third.lineStartingWith("found ", startLimitMs)) << third.report();
    EXPECT_EQ(third.exitCode(30000), 0) << third.report();
}

}  // namespace
}  // namespace tessora::test
