#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "model/DocumentReads.h"
#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "model/support/ModelTestAccess.h"
#include "model/support/StandInReader.h"
#include "platform/Paths.h"
#include "storage/FileStore.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"
#include "text/PDFReading.h"
#include "text/PDFVerdicts.h"
#include "text/Tokenizer.h"

namespace tessora::test {
namespace {

struct AppStateTextIndexTest : ModelFixture {
    LibraryDocument document(qint64 id) { return *library->document(id); }
    std::optional<QString> textSource(qint64 id) {
        const auto rows =
            library->db().query("SELECT text_source FROM documents WHERE id = ?", {id},
                                [](const SQLiteStatement& s) { return s.columnOptionalText(0); });
        return rows.front();
    }
    QString toastText() const { return model->toast() ? model->toast()->message : QString(); }
    void waitForRun() {
        ASSERT_TRUE(waitUntil([&] { return !model->importState(); }));
    }
    // The terms of the document's stored features.
    QStringList terms(qint64 id) {
        const std::vector<QString> rows = library->db().query(
            "SELECT t.term FROM features f JOIN terms t ON t.id = f.term_id WHERE f.document_id = ?", {id},
            [](const SQLiteStatement& s) { return s.columnText(0); });
        return QStringList(rows.begin(), rows.end());
    }

    // Makes the document's stored file a pipe: a read of it waits until the test writes to it (a read
    // still waiting when the test ends gets the pipe's end).
    QString storeAsPipe(qint64 id) {
        const QString path = storedPath(id);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        pipes << path;
        return path;
    }
    // The pipe's end for writing, open once a read has opened the pipe (the read is inside its document
    // then); -1 when none did in time.
    static int writerOnceRead(const QString& pipe) {
        int writer = -1;
        waitUntil([&] {
            writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            return writer >= 0;
        });
        return writer;
    }
    ~AppStateTextIndexTest() override {
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    QStringList pipes;
};

TEST_F(AppStateTextIndexTest, EveryDocumentOutsideTheTrashIsExtractedAgainFromItsStoredFile) {
    openLibrary();
    const qint64 pdf = addDocument({.name = "Bescheid", .text = "erkannt", .addedAt = 600});
    storeContent(pdf, textPDF({"Steuerbescheid Finanzamt"}));
    library->db().run("UPDATE documents SET text_source = 'vision-ocr', ocr_status = 'done' WHERE id = ?",
                      {pdf});
    const qint64 plain = addDocument({.name = "Notiz", .text = "alt", .addedAt = 500, .ext = "txt"});
    storeContent(plain, "Einkaufsliste Milch Brot");
    const qint64 rtf = addDocument({.name = "Brief", .text = "alt", .addedAt = 400, .ext = "rtf"});
    storeContent(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 Mahnung\\par Ende}");
    const qint64 unknown =
        addDocument({.name = "Rohdaten Zähler", .text = "alt", .addedAt = 300, .ext = "bin"});
    const qint64 missing =
        addDocument({.name = "Fehlt", .text = "bleibt", .addedAt = 200, .storedFile = false});
    const qint64 trashed = addDocument(
        {.name = "Weg", .state = DocumentState::trash, .text = "bleibt", .addedAt = 100, .ext = "txt"});
    storeContent(trashed, "neuer Text");
    std::map<qint64, LibraryDocument> before;
    for (const qint64 id : {pdf, plain, rtf, unknown, missing, trashed}) before[id] = document(id);

    std::vector<ImportState> progress;
    QObject::connect(model.get(), &AppState::importStateChanged, [&] {
        if (model->importState()) progress.push_back(*model->importState());
    });
    model->rebuildTextIndex();
    ASSERT_TRUE(model->importState());
    EXPECT_EQ(model->importState()->title, "Textindex wird neu aufgebaut");
    EXPECT_EQ(model->importState()->total, 5);
    waitForRun();

    EXPECT_EQ(toastText(), "Textindex wurde neu aufgebaut.");
    EXPECT_FALSE(model->importFlag());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (ImportState{"Textindex wird neu aufgebaut", 5, 5, "Fehlt"}));

    struct Expected {
        qint64 id;
        QString text;
        std::optional<QString> source;
    };
    for (const Expected& e : std::vector<Expected>{{pdf, "Steuerbescheid Finanzamt", "pdf"},
                                                   {plain, "Einkaufsliste Milch Brot", "text"},
                                                   {rtf, "Mahnung\nEnde", "rtf"},
                                                   {unknown, "", std::nullopt},
                                                   {missing, "bleibt", std::nullopt},
                                                   {trashed, "bleibt", std::nullopt}}) {
        SCOPED_TRACE(before[e.id].name.toStdString());
        const LibraryDocument after = document(e.id);
        EXPECT_EQ(library->documentText(e.id).trimmed(), e.text);
        EXPECT_EQ(after.charCount, e.id == missing || e.id == trashed ? before[e.id].charCount
                                                                      : library->documentText(e.id).size());
        EXPECT_EQ(after.modifiedAt, before[e.id].modifiedAt);
        if (e.id != missing && e.id != trashed) {
            EXPECT_EQ(textSource(e.id), e.source);
        }
    }
    EXPECT_EQ(document(pdf).ocrStatus, "done");
    // Without any text the features come from the name alone.
    EXPECT_FALSE(library->features(unknown).empty());
    EXPECT_TRUE(library->features(missing).empty());
    EXPECT_TRUE(library->features(trashed).empty());
}

// A file that is not read through keeps the document's stored text (its OCR text too), so that it does
// not drop out of search; the run names the documents that kept theirs.
TEST_F(AppStateTextIndexTest, ARebuildKeepsTheTextOfFilesItCannotReadAndNamesThem) {
    openLibrary();
    const QString lorem = QStringLiteral("Lorem ipsum dolor sit amet, erkannt aus dem Scan");
    const qint64 known = addDocument(
        {.name = "Beleg", .text = lorem, .addedAt = 400, .file = textPDF({"Beleg mit Textebene"})});
    library->db().run("UPDATE documents SET text_source = 'vision-ocr', ocr_status = 'done' WHERE id = ?",
                      {known});
    const QString knownHash = FileStore::hash(storedPath(known));
    const std::shared_ptr<void> forget(nullptr, [&](void*) { PDFVerdicts::forget(knownHash); });
    // The import's reader died on it in this run: no reader is handed the file again meanwhile.
    PDFVerdicts::recordFailure(knownHash);
    const qint64 pdf =
        addDocument({.name = "Rechnung", .text = "Rechnung alt", .addedAt = 300, .file = textPDF({"Rechnung neu"})});
    // A stored file that cannot be opened as a file.
    const qint64 folder = addDocument({.name = "Notiz", .text = "Notiz alt", .addedAt = 200, .ext = "txt",
                                       .storedFile = false});
    QDir().mkpath(storedPath(folder));
    const qint64 plain = addDocument({.name = "Liste", .text = "alt", .addedAt = 100, .ext = "txt"});
    storeContent(plain, "Milch Brot");
    std::map<qint64, LibraryDocument> before;
    for (const qint64 id : {known, pdf, folder}) before[id] = document(id);

    // No PDF reader starts: none of the PDFs is read.
    const PDFReading::Limits usual = PDFReading::defaultLimits();
    PDFReading::Limits withoutReader = usual;
    withoutReader.program = dir.file("kein-leser");
    PDFReading::setDefaultLimits(withoutReader);
    model->rebuildTextIndex();
    waitForRun();
    PDFReading::setDefaultLimits(usual);
    EXPECT_EQ(toastText(), "Textindex wurde neu aufgebaut.");
    EXPECT_EQ(model->errorMessage(),
              QString("Textindex wurde neu aufgebaut.\n\n3 Dokumente konnten nicht gelesen werden und behalten "
                      "ihren bisherigen Text: „Beleg“, „Rechnung“, „Notiz“."));
    for (const qint64 id : {known, pdf, folder}) {
        SCOPED_TRACE(before[id].name.toStdString());
        EXPECT_EQ(library->documentText(id), before[id].name == "Beleg" ? lorem : before[id].name + " alt");
        EXPECT_EQ(document(id), before[id]);
    }
    EXPECT_EQ(textSource(known), "vision-ocr");
    EXPECT_EQ(library->documentText(plain), "Milch Brot");

    // With a reader the PDF not known to fail is read; one document is left, named as one.
    model->clearError();
    model->rebuildTextIndex();
    waitForRun();
    EXPECT_EQ(library->documentText(pdf).trimmed(), "Rechnung neu");
    EXPECT_EQ(library->documentText(known), lorem);
    EXPECT_EQ(model->errorMessage(),
              QString("Textindex wurde neu aufgebaut.\n\n2 Dokumente konnten nicht gelesen werden und behalten "
                      "ihren bisherigen Text: „Beleg“, „Notiz“."));
    EXPECT_TRUE(model->errorIsNotice());  // the index is rebuilt: a notice, no error
    paths::removeTree(storedPath(folder));
    storeContent(folder, "Notiz neu");
    model->clearError();
    model->rebuildTextIndex();
    waitForRun();
    EXPECT_EQ(model->errorMessage(),
              QString("Textindex wurde neu aufgebaut.\n\n1 Dokument konnte nicht gelesen werden und behält "
                      "seinen bisherigen Text: „Beleg“."));
    EXPECT_EQ(model->errorDetails(), "");
}

TEST_F(AppStateTextIndexTest, NothingStartsWithoutDocumentsOrWhileAnImportRuns) {
    openLibrary();
    addDocument({.state = DocumentState::trash});
    model->rebuildTextIndex();
    EXPECT_EQ(toastText(), "Es gibt noch keine Dokumente.");
    EXPECT_FALSE(model->importState());
    EXPECT_FALSE(model->importFlag());

    addDocument({});
    const ImportState importing{"Importiere 3 Dateien", 1, 3, "a.pdf"};
    model->setImportState(importing);
    model->setToast(std::nullopt);
    model->rebuildTextIndex();
    EXPECT_EQ(model->importState(), importing);
    EXPECT_FALSE(model->importFlag());
    EXPECT_FALSE(model->toast());
    // Refused in words, not ignored; a rebuild under way says that it runs already.
    EXPECT_EQ(model->errorMessage(),
              QString("Bitte den Import abwarten, bevor der Textindex neu aufgebaut wird."));
    model->setImportState(ImportState{"Textindex wird neu aufgebaut", 1, 3, "a.pdf"});
    model->rebuildTextIndex();
    EXPECT_EQ(model->errorMessage(), QString("Der Textindex wird bereits neu aufgebaut."));
    EXPECT_FALSE(model->importFlag());
}

TEST_F(AppStateTextIndexTest, ACancelledRebuildStopsBeforeTheNextDocumentAndSaysSo) {
    openLibrary();
    const qint64 older = addDocument({.name = "Älter", .text = "alt", .addedAt = 100, .ext = "txt"});
    storeContent(older, "neuer Text");
    // The newest document's stored file is a pipe: its extraction waits until the test writes to it.
    const qint64 pipe =
        addDocument({.name = "Rohr", .text = "alt", .addedAt = 200, .ext = "txt", .storedFile = false});
    const QString pipePath = storeAsPipe(pipe);

    qint64 handled = 0;
    QObject::connect(model.get(), &AppState::importStateChanged, [&] {
        if (model->importState()) handled = model->importState()->completed;
    });
    model->rebuildTextIndex();
    ASSERT_TRUE(model->importFlag());
    const int writer = writerOnceRead(pipePath);
    ASSERT_GE(writer, 0);
    model->importFlag()->cancel();
    ASSERT_EQ(::write(writer, "Hallo", 5), 5);
    ::close(writer);
    waitForRun();

    EXPECT_EQ(toastText(), "Neuaufbau abgebrochen.");
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(library->documentText(pipe), "Hallo");
    EXPECT_EQ(library->documentText(older), "alt");
}

// The activation's reading of the texts not read before lists them once, then reads one after the
// other: a text another road stored meanwhile (the OCR's, a replacement's) stays, and a document renamed
// meanwhile takes its features from its name of now.
TEST_F(AppStateTextIndexTest, TheReadingOfUnreadTextsLeavesWhatWasStoredMeanwhile) {
    openLibrary();
    const qint64 first = addDocument({.name = "Rohr", .ext = "txt", .storedFile = false});
    const QString pipe = storeAsPipe(first);
    const qint64 scan = addDocument({.name = "Scan", .text = "alt", .file = textPDF({"Textebene"})});
    const qint64 renamed = addDocument({.name = "Entwurf", .ext = "txt"});
    storeContent(renamed, "Wasserzähler Stand");
    library->db().run("UPDATE documents SET text_source = ?", {Library::unreadTextSource()});
    ASSERT_EQ(library->documentsWithUnreadText().size(), 3u);

    model->readUnreadTexts();
    const int writer = writerOnceRead(pipe);
    ASSERT_GE(writer, 0);
    // While the first document is read, the OCR stores what it recognised and the user renames one.
    const FeatureMap recognised = Tokenizer::features("erkannter Text", "Scan");
    library->finishOCR(scan, "erkannter Text", "vision-ocr", recognised.terms, recognised.tokenCount, 1,
                       QFileInfo(storedPath(scan)).size(), 90);
    library->rename(renamed, "Zählerstand");
    ASSERT_EQ(::write(writer, "Hallo", 5), 5);
    ::close(writer);

    // The last one of the list read: the run is past the others.
    ASSERT_TRUE(waitUntil([&] { return library->documentText(renamed).trimmed() == "Wasserzähler Stand"; }));
    EXPECT_EQ(library->documentText(first), "Hallo");
    EXPECT_EQ(library->documentText(scan), "erkannter Text");
    EXPECT_EQ(textSource(scan), "vision-ocr");
    EXPECT_TRUE(terms(renamed).contains("zählerstand")) << terms(renamed).join(' ').toStdString();
    EXPECT_FALSE(terms(renamed).contains("entwurf"));
    EXPECT_TRUE(library->documentsWithUnreadText().empty());
}

// The pane's question whether a text waits to be read is answered off the GUI thread; an answer read
// from a library that is no longer the open one never arrives.
TEST_F(AppStateTextIndexTest, WhetherATextIsUnreadIsAnsweredForTheLibraryStillOpen) {
    openLibrary();
    const qint64 unread = addDocument({.name = "Ungelesen"});
    const qint64 read = addDocument({.name = "Gelesen"});
    library->db().run("UPDATE documents SET text_source = ? WHERE id = ?",
                      {Library::unreadTextSource(), unread});

    QObject context;
    std::map<qint64, bool> answers;
    for (const qint64 id : {unread, read})
        readUnreadTextAnswer(*model, id, &context, [&answers, id](bool answer) { answers[id] = answer; });
    EXPECT_TRUE(answers.empty());
    settleBackgroundWork();
    EXPECT_EQ(answers, (std::map<qint64, bool>{{unread, true}, {read, false}}));

    answers.clear();
    readUnreadTextAnswer(*model, unread, &context,
                         [&answers, unread](bool answer) { answers[unread] = answer; });
    const QString otherRoot = dir.file("Andere");
    model->activate(std::make_shared<Library>(otherRoot), otherRoot, false);
    settleBackgroundWork();
    EXPECT_TRUE(answers.empty());
}

TEST_F(AppStateTextIndexTest, ADocumentUnderOCRIsLeftToIt) {
    FakeRecognition recognition;
    model = makeModel(testTimings(),
                      [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
    openLibrary();
    const ScanPage page{QSizeF(200, 80), {QStringLiteral("Scan")}, 20, 0, 72};
    const qint64 scan = addDocument({.name = "Scan", .text = "alt", .file = scannedPDF({page, page})});
    const qint64 note = addDocument({.name = "Notiz", .text = "alt", .ext = "txt"});
    storeContent(note, "neuer Text");
    recognition.hold();
    const std::shared_ptr<void> releaseAtEnd(nullptr, [&](void*) { recognition.release(); });
    model->enqueueOCR({scan}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));

    // The scan's file has no text layer yet: extracted now, its text would be empty, and stored after
    // the recognition's own it would take the recognised text's place.
    model->rebuildTextIndex();
    waitForRun();
    EXPECT_EQ(library->documentText(note), "neuer Text");
    EXPECT_EQ(library->documentText(scan), "alt");

    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    EXPECT_TRUE(library->documentText(scan).contains(FakeRecognition::words))
        << library->documentText(scan).toStdString();
}

}  // namespace
}  // namespace tessora::test

namespace tessora::test {
namespace {

// "Text neu extrahieren" reads on a pool: the command returns while the reader still works, and the
// text, its announcement and the patched list follow once the reader has answered.
TEST_F(AppStateTextIndexTest, ReextractionReadsOffTheGuiThread) {
    openLibrary();
    const QString gate = dir.file("weiter");
    const StandInReader reader(dir, "while [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.02; done");
    const qint64 id = addDocument({.name = "Brief", .text = "alt", .file = textPDF({"Zahlungserinnerung"})});
    model->reloadAll();

    model->reextractText(document(id));
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(model->documentText(document(id)), "alt");
    dir.write("weiter", {});
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), "Text wurde neu extrahiert.");
    EXPECT_EQ(model->documentText(document(id)).trimmed(), "Zahlungserinnerung");
    EXPECT_EQ(model->documents().front().tokenCount, document(id).tokenCount);
}

// The features of a text extracted again take the document's name as it is when the text is stored, also
// when the list that asked for it still showed an older one.
TEST_F(AppStateTextIndexTest, AReextractedTextTakesTheNameOfNow) {
    openLibrary();
    const qint64 id =
        addDocument({.name = "Entwurf", .text = "alt", .file = textPDF({"Wasserzähler Stand"})});
    const LibraryDocument listed = document(id);
    library->rename(id, "Zählerstand");

    model->reextractText(listed);
    ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
    EXPECT_EQ(toastText(), "Text wurde neu extrahiert.");
    EXPECT_TRUE(terms(id).contains("zählerstand")) << terms(id).join(' ').toStdString();
    EXPECT_FALSE(terms(id).contains("entwurf"));
}

// A text read through after one that failed replaces everything that followed from the failed one, in
// the library and in the listed document at once: the page count and the OCR failure that said the file
// could not be read. A failure of another kind is no matter of reading and stays.
TEST_F(AppStateTextIndexTest, ASuccessfulReextractionClearsWhatTheFailedReadLeft) {
    openLibrary();
    const struct {
        const char* name;
        QString error;
        bool dropped;
    } cases[] = {
        {"Quittung", "Das PDF konnte innerhalb der Grenzen des Programms nicht gelesen werden.", true},
        {"Entwurf", "Das durchsuchbare PDF konnte nicht geschrieben werden.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const qint64 id = addDocument({.name = name, .file = textPDF({name + " Bäckerei", "Seite zwei"})});
        library->db().run("UPDATE documents SET ocr_status = 'failed', ocr_error = ? WHERE id = ?", {c.error, id});
        model->reloadAll();
        model->setToast(std::nullopt);

        model->reextractText(document(id));
        ASSERT_TRUE(waitUntil([&] { return !toastText().isEmpty(); }));
        EXPECT_EQ(toastText(), "Text wurde neu extrahiert.");
        const auto listed = std::find_if(model->documents().begin(), model->documents().end(),
                                         [&](const LibraryDocument& d) { return d.id == id; });
        ASSERT_NE(listed, model->documents().end());
        for (const LibraryDocument& shown : {document(id), *listed}) {
            EXPECT_EQ(shown.pageCount, 2);
            EXPECT_EQ(shown.charCount, library->documentText(id).size());
            EXPECT_EQ(shown.ocrStatus, c.dropped ? "" : "failed");
            EXPECT_EQ(shown.ocrError, c.dropped ? QString() : c.error);
        }
    }
}

// A file the reader was found not to get through is tried afresh when the user asks for its text again;
// when it fails once more, its stored text stays and the window says why, not that the text was read.
TEST_F(AppStateTextIndexTest, ReextractionForgetsTheVerdictAndSaysWhenTheReaderFailsAgain) {
    openLibrary();
    const QByteArray bytes = textPDF({"Kontoauszug"});
    const qint64 id = addDocument({.name = "Auszug", .text = "alt", .file = bytes});
    model->reloadAll();
    const QString hash = FileStore::hash(storedPath(id));
    for (int run = 0; run < 2; ++run) {
        PDFVerdicts::recordFailure(hash);
        PDFVerdicts::detail::beginRun();
    }
    ASSERT_TRUE(PDFVerdicts::isBeyondLimits(hash));

    QStringList toasts;
    recordToasts(toasts);

    model->reextractText(document(id));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{"Text wurde neu extrahiert."});
    EXPECT_EQ(model->documentText(document(id)).trimmed(), "Kontoauszug");
    EXPECT_FALSE(PDFVerdicts::isBeyondLimits(hash));

    const StandInReader crashing(dir, "kill -SEGV $$");
    model->reextractText(document(id));
    ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
    EXPECT_EQ(*model->errorMessage(),
              "Der Text des PDFs konnte innerhalb der Grenzen des Programms nicht gelesen werden.");
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(model->documentText(document(id)).trimmed(), "Kontoauszug");
}

// Two reads of one document's text at once (the activation's reading of the texts not read before and
// "Text neu extrahieren") each hold the document: the OCR asked for meanwhile begins only once the last
// of them has ended, and the text stored after all of them is the OCR's, not the one read from the file
// as it was before.
TEST_F(AppStateTextIndexTest, TheOCRWaitsForTheLastOfTwoReadsOfItsDocumentAndItsTextStays) {
    FakeRecognition recognition;
    model = makeModel(testTimings(),
                      [&](AppState::Dependencies& d) { d.recognizePage = recognition.recognizer(); });
    openLibrary();
    const QString tickets = dir.file("Leser");
    QDir().mkpath(tickets);
    // The first two readers wait for the test's word; the OCR's own readers do not.
    const StandInReader reader(dir, StandInReader::numberedStarts(tickets, 0, 2));
    const ScanPage page{QSizeF(200, 80), {QStringLiteral("Scan")}, 20, 0, 72};
    const qint64 scan = addDocument({.name = "Scan", .file = scannedPDF({page})});
    library->db().run("UPDATE documents SET text_source = ? WHERE id = ?",
                      {Library::unreadTextSource(), scan});
    model->reloadAll();

    model->readUnreadTexts();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(tickets + "/reader0"); }));
    model->reextractText(document(scan));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(tickets + "/reader1"); }));
    model->enqueueOCR({scan}, false, false);

    // "Text neu extrahieren" ends first: the activation's reading still holds the document.
    dir.write("Leser/go1", {});
    ASSERT_TRUE(waitUntil([&] { return toastText() == "Text wurde neu extrahiert."; }));
    EXPECT_FALSE(waitUntil([&] { return recognition.started() > 0; }, std::chrono::milliseconds(500)));
    DocumentClaims& claims = ModelTestAccess::documentClaims(*model);
    const bool replaceable = claims.claimForReplacement(scan);
    claims.endReplacements();
    EXPECT_FALSE(replaceable);
    EXPECT_FALSE(library->documentText(scan).contains(FakeRecognition::words));

    dir.write("Leser/go0", {});
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    settleBackgroundWork();
    EXPECT_TRUE(library->documentText(scan).contains(FakeRecognition::words))
        << library->documentText(scan).toStdString();
    EXPECT_EQ(textSource(scan), "vision-ocr");
    EXPECT_EQ(document(scan).ocrStatus, "done");
}

}  // namespace
}  // namespace tessora::test
