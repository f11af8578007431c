// The OCR of a document under way when the program ends: a program that dies inside it (a real child
// process, killed in the middle of the page) leaves the document failed with a reason at the next
// start, never queued by itself again; a program that quits meanwhile leaves it to be queued again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#include "model/support/FakeRecognition.h"
#include "model/support/ModelFixture.h"
#include "platform/Leftovers.h"
#include "storage/FileStore.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

const char* const libraryVariable = "TESSORA_TEST_DYING_OCR_LIBRARY";
const QString interruptedReason = QStringLiteral(
    "Die Texterkennung wurde unterbrochen, weil das Programm währenddessen beendet wurde. "
    "Sie wird nicht von selbst wiederholt. Bitte erneut versuchen.");

// A model whose OCR reads pages with `recognize`, with OCR at every start turned on.
struct OCREndTest : ModelFixture {
    FakeRecognition recognition;

    explicit OCREndTest(SearchablePDF::detail::Recognizer recognize = {}) {
        if (!recognize) recognize = recognition.recognizer();
        model = makeModel(testTimings(), [&](AppState::Dependencies& d) { d.recognizePage = recognize; });
        model->settings()->setAutoOCREnabled(true);
        model->settings()->setOcrOnLaunch(true);
    }
    ~OCREndTest() override { recognition.release(); }

    QString root() const { return dir.file(QStringLiteral("Bibliothek")); }
    qint64 addScan(const QString& name, double addedAt) {
        Document document;
        document.name = name;
        document.addedAt = addedAt;
        document.file = scannedPDF({ScanPage{QSizeF(200, 80), {name}, 20, 0, 72}});
        return addDocument(document);
    }
    bool queued(qint64 id) {
        const auto& queue = model->ocrQueue();
        return std::find(queue.begin(), queue.end(), id) != queue.end();
    }
    // Whether the document is marked as under way in the OCR, as a death in it would leave it.
    bool marked(qint64 id) {
        return QFileInfo::exists(library->files().root() + "/" + leftovers::storeWorkFolder.prefixText() +
                                 "/" + leftovers::recognisingMarker.prefixText() +
                                 library->document(id)->uuid);
    }
    // Opens the library again, as the next start does, until its launch request for waiting scans.
    void reopen() {
        model->openLibrary(root(), true);
        ASSERT_TRUE(openingEnds());
        ASSERT_TRUE(model->libraryReady());
        library = model->library();
        model->enqueueStaleScans();
    }
};

// The child's recogniser ends its process in the middle of the first page.
struct DyingOCRChild : OCREndTest {
    DyingOCRChild()
        : OCREndTest([](const QImage&, const QStringList&) -> OCRPageText {
              ::kill(::getpid(), SIGKILL);
              return {};
          }) {}
};

}  // namespace

// The child: recognises every waiting scan of the library its parent names, and dies in it.
TEST_F(DyingOCRChild, DiesWhileItRecognisesAPage) {
    const QString folder = qEnvironmentVariable(libraryVariable);
    if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of OCREndTest";
    library = std::make_shared<Library>(folder);
    model->activate(library, folder, true);
    model->enqueueAllScans();
    waitUntil([] { return false; }, std::chrono::seconds(60));
    FAIL() << "the recognition did not end the process";
}

TEST_F(OCREndTest, ADocumentWhoseOCRTheProgramDiedInFailsWithItsReasonAndIsRetriedOnRequest) {
    openLibrary();
    const qint64 dying = addScan(QStringLiteral("Absturz"), 2000);  // the newest is recognised first
    const qint64 behind = addScan(QStringLiteral("Wartend"), 1000);
    model->closeLibrary();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(libraryVariable, root());
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DyingOCRChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

    reopen();
    const LibraryDocument died = *library->document(dying);
    EXPECT_EQ(died.ocrStatus, "failed");
    EXPECT_EQ(died.ocrError, interruptedReason);
    EXPECT_FALSE(queued(dying));
    // The one still waiting behind it is queued again, as queued work always is at a start.
    EXPECT_TRUE(queued(behind) || model->ocrState());
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    EXPECT_EQ(library->document(behind)->ocrStatus, "done");
    EXPECT_EQ(library->document(dying)->ocrStatus, "failed");

    // Opened once more, it still waits; asked for again, it is recognised.
    model->closeLibrary();
    reopen();
    EXPECT_FALSE(model->ocrState());
    EXPECT_EQ(library->document(dying)->ocrStatus, "failed");
    model->enqueueOCR({dying}, true, false);
    EXPECT_TRUE(model->ocrState());
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    EXPECT_EQ(library->document(dying)->ocrStatus, "done");
    EXPECT_EQ(library->document(dying)->ocrError, "");
}

// Quitting while a page is recognised is no death in it: the next start queues the document again.
TEST_F(OCREndTest, ADocumentUnderWayWhenTheProgramQuitsIsQueuedAgain) {
    openLibrary();
    const qint64 scan = addScan(QStringLiteral("Unterwegs"), 1000);
    recognition.hold();
    model->enqueueOCR({scan}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    model->closeLibrary();
    recognition.release();
    settleBackgroundWork();

    reopen();
    EXPECT_TRUE(queued(scan) || model->ocrState());
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    EXPECT_EQ(library->document(scan)->ocrStatus, "done");
}

// A document asked for again while the run that has it is cancelling keeps its mark while it is in the
// recogniser, and no run leaves it behind once its OCR has ended.
TEST_F(OCREndTest, ADocumentAskedForAgainWhileCancellingKeepsItsMarkOnlyWhileItIsRecognised) {
    openLibrary();
    const qint64 scan = addScan(QStringLiteral("Wieder"), 1000);
    recognition.hold();
    model->enqueueOCR({scan}, false, false);
    ASSERT_TRUE(recognition.waitForPages(1));
    model->cancelOCR();
    model->enqueueOCR({scan}, false, false);
    EXPECT_TRUE(queued(scan));
    EXPECT_EQ(library->document(scan)->ocrStatus, "pending");
    EXPECT_TRUE(marked(scan));
    recognition.release();
    ASSERT_TRUE(waitUntil([&] { return !model->ocrState(); }));
    EXPECT_EQ(library->document(scan)->ocrStatus, "done");
    EXPECT_EQ(library->document(scan)->ocrError, "");
    EXPECT_FALSE(marked(scan));
}

}  // namespace tessora::test
