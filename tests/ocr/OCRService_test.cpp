#include "ocr/OCRService.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <map>

#include "GermanData.h"
#include "storage/FileStore.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "support/PDFFixtures.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "text/PDFVerdicts.h"

using namespace tessora;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A recogniser that finds the given words on every page it is shown.
SearchablePDF::detail::Recognizer finds(const QString& words) {
    return [words](const QImage&, const QStringList&) {
        OCRPageText page;
        if (words.isEmpty()) return page;
        page.lines.push_back({words, QRectF(0.1, 0.5, 0.8, 0.2), 0.8f});
        page.text = words;
        page.confidence = 0.8;
        return page;
    };
}

struct OCRServiceTest : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<Library> library = std::make_shared<Library>(dir.file("Bibliothek"));

    // Stores a file as a document of the library and returns its id.
    qint64 addStored(const QByteArray& bytes, const QString& filename = "Scan.pdf") {
        DocumentDraft d;
        d.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        d.name = "Scan";
        d.filename = filename;
        d.ext = filename.section('.', -1);
        d.size = bytes.size();
        d.addedAt = d.modifiedAt = 1000;
        const QString source = dir.write("in/" + filename, bytes);
        library->files().store(source, d.uuid, d.filename);
        return library->addDocument(d, {}, 0);
    }
    LibraryDocument doc(qint64 id) { return *library->document(id); }
    QString stored(qint64 id) { return library->files().url(doc(id).uuid, doc(id).filename); }
    QString original(qint64 id) {
        return QFileInfo(stored(id)).absolutePath() + "/original-" + doc(id).filename;
    }
    QString column(qint64 id, const QString& name) {
        auto rows = library->db().query(QString("SELECT %1 FROM documents WHERE id = ?").arg(name), {id},
                                        [](const SQLiteStatement& s) { return s.columnText(0); });
        return rows.empty() ? QString() : rows.front();
    }
    OCRDocumentResult run(
        qint64 id, const QString& words, bool keepOriginal = false,
        SearchablePDF::IsCancelled cancelled = [] { return false; }, const StoredFileGuard& guard = {}) {
        OCRService service(library, finds(words));
        return service.process(
            id, {"de-DE", "en-US"}, keepOriginal, [](int, int) {}, cancelled, guard);
    }
};

const test::ScanPage blankPage{};

}  // namespace

TEST_F(OCRServiceTest, RefusesUnknownDocumentsAndOtherFormats) {
    EXPECT_THROW(run(999, "x"), LibraryError);
    const qint64 png = addStored("not really a png", "Bild.png");
    try {
        run(png, "x");
        FAIL();
    } catch (const OCRError& e) {
        EXPECT_EQ(e.kind(), OCRError::Kind::notPDF);
        EXPECT_EQ(e.errorDescription(), "OCR wird nur für PDF-Dateien angeboten.");
    }
}

TEST_F(OCRServiceTest, StoresTheRecognisedTextAndReplacesTheFile) {
    const QByteArray scan = test::scannedPDF({blankPage, blankPage});
    const qint64 id = addStored(scan, "Brief.PDF");
    const OCRDocumentResult result = run(id, "Müller Straße Rechnung", /*keepOriginal=*/true);

    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.recognizedPages, 2);
    EXPECT_DOUBLE_EQ(result.confidence, 0.8);
    const LibraryDocument d = doc(id);
    EXPECT_EQ(d.ocrStatus, "done");
    EXPECT_EQ(column(id, "text_source"), "vision-ocr");
    EXPECT_TRUE(column(id, "text").contains("Müller Straße Rechnung"));
    EXPECT_EQ(d.charCount, result.textLength);
    EXPECT_EQ(d.pageCount, 2);
    const QByteArray rewritten = readAll(stored(id));
    EXPECT_NE(rewritten, scan);
    EXPECT_EQ(d.size, rewritten.size());
    EXPECT_GT(d.modifiedAt, 1000);
    EXPECT_FALSE(library->features(id).empty());
    EXPECT_EQ(readAll(original(id)), scan);  // kept beside the rewritten file
    // Nothing of the replacement is left: no note of it, no staged file.
    EXPECT_EQ(library->db().scalarInt("SELECT COUNT(*) FROM meta WHERE key <> 'created_at'"), 0);
    EXPECT_EQ(QDir(library->files().root() + "/.tessora-work")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(OCRServiceTest, DropsTheCopyUnlessOriginalsAreKept) {
    const qint64 id = addStored(test::scannedPDF({blankPage}));
    run(id, "Kontoauszug Sparkasse", /*keepOriginal=*/false);
    EXPECT_FALSE(QFileInfo::exists(original(id)));
}

TEST_F(OCRServiceTest, NothingRecognisedMarksTheDocumentEmptyAndKeepsTheFile) {
    const QByteArray scan = test::scannedPDF({blankPage});
    const qint64 id = addStored(scan);
    try {
        run(id, "");
        FAIL();
    } catch (const OCRError& e) {
        EXPECT_EQ(e.kind(), OCRError::Kind::noTextFound);
    }
    const LibraryDocument d = doc(id);
    EXPECT_EQ(d.ocrStatus, "empty");
    EXPECT_FALSE(d.ocrConfidence.has_value());
    EXPECT_EQ(d.ocrError, "");
    EXPECT_EQ(d.modifiedAt, 1000);
    EXPECT_EQ(readAll(stored(id)), scan);
}

TEST_F(OCRServiceTest, AFailingStoreLeavesFileAndRowAsTheyWere) {
    const QByteArray scan = test::scannedPDF({blankPage});
    const qint64 id = addStored(scan);
    library->db().exec(
        "CREATE TRIGGER refuse BEFORE UPDATE OF ocr_status ON documents WHEN NEW.ocr_status = 'done' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    for (const bool keepOriginal : {false, true}) {
        SCOPED_TRACE(keepOriginal ? "keeping the original" : "without the original");
        EXPECT_THROW(run(id, "Steuerbescheid Finanzamt", keepOriginal), SQLiteError);
        EXPECT_EQ(readAll(stored(id)), scan);
        EXPECT_FALSE(QFileInfo::exists(original(id))) << "the run's copy of the scan stays behind";
        EXPECT_EQ(doc(id).ocrStatus, "");
        EXPECT_EQ(column(id, "text"), "");
        EXPECT_TRUE(library->features(id).empty());
    }
}

// The new file takes the stored one's place inside the guard; where the guard leaves that out (the user
// wrote into the file meanwhile), the run says so and leaves file and row as they were, and no copy of the
// scan and nothing staged behind.
TEST_F(OCRServiceTest, ANewFileTheGuardLeavesOutChangesNothing) {
    const QByteArray scan = test::scannedPDF({blankPage});
    const qint64 id = addStored(scan);
    for (const bool keepOriginal : {false, true}) {
        SCOPED_TRACE(keepOriginal ? "keeping the original" : "without the original");
        qint64 guarded = 0;
        try {
            run(id, "Steuerbescheid Finanzamt", keepOriginal, [] { return false; },
                [&](qint64 documentID, const std::function<void()>&) { guarded = documentID; });
            ADD_FAILURE() << "no error";
        } catch (const OCRError& error) {
            EXPECT_EQ(error.kind(), OCRError::Kind::writtenMeanwhile);
        }
        EXPECT_EQ(guarded, id);
        EXPECT_EQ(readAll(stored(id)), scan);
        EXPECT_FALSE(QFileInfo::exists(original(id)));
        EXPECT_EQ(doc(id).ocrStatus, "");
        EXPECT_EQ(column(id, "text"), "");
        EXPECT_EQ(QDir(library->files().root() + "/.tessora-work")
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// The copy of the scan fits on the disk, the rewritten file does not: the run leaves nothing behind.
TEST_F(OCRServiceTest, AFullDiskLeavesNoCopyOfTheScan) {
    test::SmallFileSystem disk(8 << 20);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString() << "; the full-disk case is not tested";
    library = std::make_shared<Library>(disk.path() + "/Bibliothek");
    QImage noise(900, 900, QImage::Format_Grayscale8);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.scanLine(y)[x] = uchar((seed = seed * 1664525u + 1013904223u) >> 24);
    const QByteArray scan = test::scannedPDF(noise, {300, 300});
    const qint64 id = addStored(scan);
    const QStringList before = QDir(QFileInfo(stored(id)).path()).entryList(QDir::Files | QDir::Hidden);
    disk.fillLeaving(scan.size() + (64 << 10));

    EXPECT_THROW(run(id, "Steuerbescheid Finanzamt", /*keepOriginal=*/true), FileStoreError);
    EXPECT_EQ(QDir(QFileInfo(stored(id)).path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(readAll(stored(id)), scan);
    EXPECT_EQ(QDir(library->files().root() + "/.tessora-work")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    disk.empty();
    library->close();
}

TEST_F(OCRServiceTest, CancellationChangesNothing) {
    const QByteArray scan = test::scannedPDF({blankPage, blankPage});
    const qint64 id = addStored(scan);
    try {
        run(id, "Vertrag", false, [] { return true; });
        FAIL();
    } catch (const OCRError& e) {
        EXPECT_EQ(e.kind(), OCRError::Kind::cancelled);
    }
    EXPECT_EQ(readAll(stored(id)), scan);
    EXPECT_EQ(doc(id).ocrStatus, "");
}

TEST_F(OCRServiceTest, AnInterruptedRewriteIsUndoneBeforeTheNewLayerIsBuilt) {
    // A run that died after swapping in its PDF left that PDF in place and the scan beside it.
    const QByteArray scan = test::scannedPDF({blankPage});
    const qint64 id = addStored(scan);
    QFile copy(original(id));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(scan);
    copy.close();
    QFile half(stored(id));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly | QIODevice::Truncate));
    half.write(test::textPDF({"Zwischenstand eines abgebrochenen Laufs"}));
    half.close();

    run(id, "Neue Erkennung");
    const QString text = column(id, "text");
    EXPECT_TRUE(text.contains("Neue Erkennung"));
    EXPECT_FALSE(text.contains("Zwischenstand"));
}

// Pages that carry their own text get no text layer: the stored file stays byte for byte as it was
// and no copy of it is made. Nothing was made searchable, and nothing is left to do: the document is
// done with, without a confidence (its text comes from the file), and without a note that would read as
// a failure. Its text is the file's as read now, which mends a text left empty by a read that failed.
TEST_F(OCRServiceTest, WithoutAnyTextLayerTheFileStaysAsItWasAndTheDocumentIsDone) {
    const QByteArray pdf = test::textPDF({"Erste Seite mit genug Text", "Zweite Seite mit genug Text"});
    const qint64 id = addStored(pdf);
    try {
        run(id, "Erkannt", /*keepOriginal=*/true);
        FAIL() << "a file without a new text layer counts as recognised";
    } catch (const OCRError& e) {
        EXPECT_EQ(e.kind(), OCRError::Kind::noPageWithoutText);
    }
    EXPECT_EQ(readAll(stored(id)), pdf);
    EXPECT_FALSE(QFileInfo::exists(original(id)));
    const LibraryDocument d = doc(id);
    EXPECT_EQ(d.ocrStatus, "done");
    EXPECT_EQ(d.ocrError, "");
    EXPECT_FALSE(d.ocrConfidence.has_value());
    EXPECT_EQ(d.modifiedAt, 1000);
    EXPECT_EQ(d.size, pdf.size());
    EXPECT_EQ(d.pageCount, 2);
    EXPECT_EQ(column(id, "text"), "Erste Seite mit genug Text\n\nZweite Seite mit genug Text");
    EXPECT_EQ(d.charCount, column(id, "text").size());
    EXPECT_EQ(column(id, "text_source"), "pdf");
    EXPECT_FALSE(library->features(id).empty());
}

// A page with a few characters of its own is recognised, and what the recogniser reads there is that
// text: the file gets no second copy of it, the text holds it once, and the document counts as one whose
// pages have their text, not as made searchable.
TEST_F(OCRServiceTest, APageWithAFewCharactersOfItsOwnKeepsThemOnce) {
    REQUIRE_GERMAN_DATA();
    test::TextPage page;
    page.lines = {"Kurz."};
    page.fontPoints = 24;
    page.start = QPointF(40, 100);
    const QByteArray pdf = test::textPagesPDF({page});
    const qint64 id = addStored(pdf);
    OCRService service(library);
    try {
        service.process(id, {"de-DE"}, false, {}, {});
        FAIL() << "the page's own text counts as recognised";
    } catch (const OCRError& e) {
        EXPECT_EQ(e.kind(), OCRError::Kind::noPageWithoutText);
    }
    EXPECT_EQ(readAll(stored(id)), pdf);
    EXPECT_EQ(doc(id).ocrStatus, "done");
    EXPECT_EQ(column(id, "text"), "Kurz.");
}

// A page whose own text is garbage over readable type (its font's text map names other letters than it
// draws) is recognised: what it shows is laid over it and found by a search, and the document counts as
// made searchable, not as one whose pages had their text already.
TEST_F(OCRServiceTest, AReadableWordUnderGarbageTextIsFound) {
    REQUIRE_GERMAN_DATA();
    const QByteArray shown = "What's an interval?", read = ";LEX W ER MRXIVZEP#";
    std::map<char, QString> readAs;
    for (qsizetype i = 0; i < shown.size(); ++i) readAs[shown[i]] = QString(QChar(read[i]));
    const qint64 id =
        addStored(test::mappedTextPDF("/F1 24 Tf 20 50 Td (" + shown + ") Tj", readAs, QSizeF(260, 120)));
    OCRService service(library);
    const OCRDocumentResult result = service.process(id, {"de-DE", "en-US"}, false, {}, {});
    EXPECT_EQ(result.recognizedPages, 1);
    EXPECT_EQ(doc(id).ocrStatus, "done");
    const std::vector<SearchHit> hits = library->search("interval", 10, SearchFilter::all);
    ASSERT_EQ(hits.size(), 1u) << column(id, "text").toStdString();
    EXPECT_EQ(hits[0].document.id, id);
}

// A reader that failed on the file once says little (the machine may have been busy): the failure is
// reported as one that another attempt may mend. Only a second failure, in a later run, is final.
TEST_F(OCRServiceTest, AReaderThatFailedOnceIsNoFinalVerdict) {
    const qint64 id = addStored(test::scannedPDF({{QSizeF(200, 80), {"Einmal gescheitert"}, 20, 0, 72}}));
    const QString hash = FileStore::hash(stored(id));
    const std::shared_ptr<void> forget(nullptr, [&](void*) { PDFVerdicts::forget(hash); });
    const struct {
        const char* when;
        QString message;
    } cases[] = {
        {"once", "Das PDF konnte diesmal nicht innerhalb der Grenzen des Programms gelesen werden. Bitte "
                 "erneut versuchen."},
        {"again in a later run", "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        PDFVerdicts::recordFailure(hash);
        try {
            run(id, "Erkannt");
            FAIL();
        } catch (const OCRError& e) {
            EXPECT_EQ(e.errorDescription(), c.message);
        }
        PDFVerdicts::detail::beginRun();
    }
    EXPECT_EQ(doc(id).ocrStatus, "");
}
