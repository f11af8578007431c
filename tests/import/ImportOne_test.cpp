/*
 * Checks the import of a single file: which values the document row gets, which sources are
 * refused and with what message, and that a refused or failed import leaves neither a stored file
 * nor a row. Most tests go through importFile(), which skips the waiting checks, and refusal(),
 * which turns a thrown FileStoreError into a value to compare. The results are then read back from
 * the library, the store on disk and the follow-up list. The last test builds its own service on a
 * fake clock, because there the outcome depends on the age of the file.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <thread>

#include "FakeClock.h"
#include "ImportFixture.h"
#include "import/ImportService.h"
#include "storage/FileStoreError.h"
#include "storage/SQLiteError.h"
#include "support/Printers.h"
#include "support/PermissionsHold.h"
#include "support/ProcessIO.h"
#include "text/PDFReading.h"

using namespace tessora;
using test::ImportFixture;

namespace {

struct ImportOneTest : ImportFixture {
    // The two flags skip the stability and completeness checks, so a file written a moment ago is
    // taken at once, and leave the original where it is.
    ImportFileResult importFile(const QString& path, const ImportMetadata& metadata = ImportMetadata()) {
        return service().importOne(path, metadata, true, false);
    }
    // The error's kind and the name it carries, or nothing when no FileStoreError came.
    std::optional<std::pair<FileStoreError::Kind, QString>> refusal(const QString& path,
                                                                    QString* text = nullptr) {
        try {
            // Only a FileStoreError becomes a value; an exception of another type, such as a
            // database error, passes through and fails the test. A result of any kind, a duplicate
            // included, counts as no refusal.
            importFile(path);
        } catch (const FileStoreError& error) {
            if (text) *text = error.errorDescription();
            return std::pair{error.kind(), error.name()};
        }
        return std::nullopt;
    }
};

}  // namespace

TEST_F(ImportOneTest, ImportsWithDerivedValuesAndFollowUpEntry) {
    const QString target = dir.write("Elsewhere/Scan 12.pdf", minimalPDF("Rechnung Stadtwerke"));
    // Link and target differ in both folder and name, so the checks below can tell which of them
    // each value came from: name and filename follow the link, while size, hash and bytes follow
    // the target.
    const QString link = library->importURL() + "/link to scan.pdf";
    ASSERT_TRUE(QFile::link(target, link));

    const ImportFileResult result = service().importOne(link, ImportMetadata(), true, true);
    ASSERT_EQ(result.kind, ImportFileResult::Kind::imported);
    const auto document = library->document(result.documentID);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->name, "link to scan");
    EXPECT_EQ(document->filename, "link to scan.pdf");
    EXPECT_EQ(document->ext, "pdf");
    EXPECT_EQ(document->mime, "application/pdf");
    EXPECT_EQ(document->size, QFileInfo(target).size());
    EXPECT_EQ(document->pageCount, 1);
    EXPECT_EQ(document->source, "import");
    EXPECT_EQ(document->state, DocumentState::inbox);
    EXPECT_EQ(document->contentHash, sha256(target));
    // Parsing the id and writing it out again gives the same string only if it is a well-formed
    // UUID in upper case without braces.
    EXPECT_EQ(QUuid::fromString(document->uuid).toString(QUuid::WithoutBraces).toUpper(), document->uuid);
    EXPECT_TRUE(library->documentText(result.documentID).contains("Stadtwerke"));
    EXPECT_EQ(storedBytes(*document), readAll(target));
    // Qt keeps the group's bits in 0x0070 and those of others in 0x0007. A file that only its
    // owner may read and write gives 0x6600, and the mask leaves 0 of it.
    EXPECT_EQ(QFileInfo(storedPath(*document)).permissions() & 0x0077, 0);  // no group or other bits

    // The follow-up list watches the target, and would trash the link itself.
    const auto [entries, generation] = followUp->snapshot();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].documentID, result.documentID);
    EXPECT_EQ(entries[0].source, QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(entries[0].removeOriginal, link);
    EXPECT_EQ(entries[0].signature, ImportService::signature(target));
}

TEST_F(ImportOneTest, MetadataIsTakenAsGiven) {
    const QString path = dir.write("Import/notes.txt", "Kündigung der Wohnung\n");
    ImportMetadata metadata;
    // A given name is stored with its colon and slash.
    metadata.name = "Name: ungefiltert/so";
    metadata.state = DocumentState::trash;
    metadata.source = "legacy";
    metadata.sourceID = "record-7";
    metadata.comment = "Kommentar";
    metadata.url = "https://example.org";
    metadata.addedAt = 1000;
    metadata.docDate = 2000;
    metadata.trainingExcluded = true;
    // Switches off the text only: the MIME type is still determined, and the features are still
    // computed.
    metadata.extractText = false;
    metadata.rating = 4;
    metadata.tags = {"steuer", "wohnung"};
    const auto result = service().importOne(path, metadata, true, false);
    ASSERT_EQ(result.kind, ImportFileResult::Kind::imported);
    const auto document = *library->document(result.documentID);
    EXPECT_EQ(document.name, "Name: ungefiltert/so");
    EXPECT_EQ(document.state, DocumentState::trash);
    EXPECT_EQ(document.source, "legacy");
    EXPECT_EQ(document.sourceID, "record-7");
    EXPECT_EQ(document.comment, "Kommentar");
    EXPECT_EQ(document.url, "https://example.org");
    EXPECT_EQ(document.addedAt, 1000);
    EXPECT_EQ(document.docDate, 2000);
    EXPECT_TRUE(document.trainingExcluded);
    EXPECT_EQ(document.rating, 4);
    EXPECT_EQ(document.tags, (QStringList{"steuer", "wohnung"}));
    EXPECT_EQ(document.mime, "text/plain");
    // Without extraction: no text, no pages, no source; the features come from the name alone.
    EXPECT_EQ(document.pageCount, 0);
    EXPECT_EQ(document.charCount, 0);
    EXPECT_TRUE(library->documentText(result.documentID).isEmpty());
    const auto features = library->features(result.documentID);
    EXPECT_FALSE(features.empty());

    // The same source record again is a duplicate, even while its copy lies in the trash.
    const QString other = dir.write("Import/other.txt", "anderer Inhalt");
    // The content differs from that of notes.txt, so only the repeated source and sourceID can
    // make this a duplicate. No second follow-up entry is added either.
    EXPECT_EQ(service().importOne(other, metadata, true, false), ImportFileResult::duplicate());
    EXPECT_TRUE(followUp->snapshot().first.size() == 1);
}

TEST_F(ImportOneTest, RefusalsNameThePathAsPassed) {
    QDir().mkpath(dir.file("Import/Ordner"));
    // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never ends.
    // The kind of file must therefore be known before any reading starts, also when a link leads
    // to it, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.file("fifo"), dir.file("Import/pipe.pdf")));
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("Import/zero.pdf")));
    ASSERT_TRUE(QFile::link(dir.file("Import/Ordner"), dir.file("Import/folder-link")));
    // A relative target is resolved from the link's own folder, so this link leads to itself. In
    // the same way überLink.pdf below reaches insLeere.pdf, whose target is never created.
    ASSERT_TRUE(QFile::link("kreis.pdf", dir.file("Import/kreis.pdf")));
    ASSERT_TRUE(QFile::link(dir.file("Stick/Brief.pdf"), dir.file("Import/insLeere.pdf")));
    ASSERT_TRUE(QFile::link("insLeere.pdf", dir.file("Import/überLink.pdf")));
    dir.write("Import/empty.pdf", "");
    const QString socketPath = dir.file("Import/socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zero-filled address keeps the path terminated, as at most one byte less than the field
    // is copied. The path has to fit: a longer one would be cut, and the socket would lie under
    // another name than its case expects.
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QString huge = dir.file("Import/huge.bin");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(4'000'000'000));  // sparse: refused before anything is read
    }

    // Each refusal says what the file is ("{}" stands for the name).
    const QString folder =
        "Die Datei „{}“ konnte nicht gelesen werden (An dieser Stelle liegt ein Ordner, keine Datei).";
    const QString special =
        "„{}“ ist keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket, und wird nicht "
        "übernommen.";
    // Unlike the other texts this one also names the target, and for überLink.pdf that is the last
    // path of the chain, not insLeere.pdf in between.
    const QString toNothing = "Die Datei „{}“ ist eine Verknüpfung auf „" + dir.file("Stick/Brief.pdf") +
                              "“, und dort liegt nichts: Das Ziel wurde gelöscht, verschoben oder umbenannt, "
                              "oder sein Datenträger ist nicht angeschlossen.";
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"Ordner", folder},
        {"missing.pdf",
         "Die Datei „{}“ wurde nicht gefunden: Sie wurde gelöscht, verschoben oder umbenannt."},
        {"pipe.pdf", special},
        {"zero.pdf", special},
        {"folder-link", folder},
        {"kreis.pdf",
         "Die Datei „{}“ konnte nicht gelesen werden (Die symbolischen Verknüpfungen des Pfads führen im "
         "Kreis)."},
        {"insLeere.pdf", toNothing},
        {"überLink.pdf", toNothing},  // named with the end of the chain
        {"empty.pdf",
         "Die Datei „{}“ ist leer (0 Byte) und wird nicht übernommen. Bitte laden oder scannen Sie sie "
         "erneut."},
        {"socket", special},
        {"huge.bin", "Die Datei „{}“ ist zu groß: Übernommen werden Dateien bis knapp 4 GB."},
    };
    for (const auto& c : cases) {
        QString text;
        // Kind and name are the same for each case: unreadable, with the last part of the path as
        // passed, even where a link leads elsewhere. Only the text tells the cases apart.
        const auto error = refusal(dir.file(QString("Import/") + c.name), &text);
        // An assertion that ends the test, because the next lines dereference the optional.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->first, FileStoreError::Kind::unreadable) << c.name;
        EXPECT_EQ(error->second, c.name);
        EXPECT_EQ(text, QString(c.text).replace("{}", c.name));
    }
    ::close(sock);
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_EQ(documentCount(), 0);
}

TEST_F(ImportOneTest, ASourceThatMayNotBeReadIsNotCreatedInTheStore) {
    const QString locked = dir.write("Import/gesperrt.pdf", "%PDF-1.4 Inhalt");
    // Takes all permission bits away. A process with root rights may read such a file anyway, so
    // the refusal cannot be expected there and the test skips itself.
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const test::PermissionsHold permissions;
    if (!permissions.holds()) GTEST_SKIP() << "file permissions do not hold here";
    QString text;
    const auto error = refusal(locked, &text);
    ASSERT_TRUE(error);
    // The kind differs from the unreadable of the refusals above, so a caller that goes by the
    // kind sees a missing permission as createFailed; the text is what names the access rights.
    EXPECT_EQ(error->first, FileStoreError::Kind::createFailed);
    EXPECT_EQ(error->second, "gesperrt.pdf");
    EXPECT_EQ(text, "Die Datei „gesperrt.pdf“ darf nicht gelesen werden und wird nicht übernommen. Bitte prüfen "
                    "Sie ihre Zugriffsrechte.");
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_EQ(documentCount(), 0);
}

TEST_F(ImportOneTest, DuplicatesAndHiddenFilesStoreNothing) {
    const QString first = dir.write("Import/a.txt", "gleicher Inhalt");
    const QString again = dir.write("Import/b.txt", "gleicher Inhalt");
    const QString hidden = dir.write("Import/.versteckt.txt", "versteckt");
    const QString empty = dir.write("Import/leer.txt", "");
    const auto imported = importFile(first);
    ASSERT_EQ(imported.kind, ImportFileResult::Kind::imported);
    EXPECT_EQ(importFile(again), ImportFileResult::duplicate());
    // A hidden file is reported as a duplicate although its content is new: the result here means
    // that nothing was stored, not that the content was found.
    EXPECT_EQ(importFile(hidden), ImportFileResult::duplicate());
    EXPECT_EQ(storedFolderCount(), 1);

    // An empty text file is a document of size 0.
    const auto emptyResult = importFile(empty);
    // The size rule depends on the type: the empty PDF among the refusals above is turned away,
    // while the empty text file is taken.
    ASSERT_EQ(emptyResult.kind, ImportFileResult::Kind::imported);
    EXPECT_EQ(library->document(emptyResult.documentID)->size, 0);

    // Content held only by a document in the trash is imported again.
    library->trash(imported.documentID);
    // The content check passes over the trash, unlike the check for a repeated source record,
    // which counts a trashed copy too. The three documents are a.txt in the trash, leer.txt and
    // b.txt.
    EXPECT_EQ(importFile(again).kind, ImportFileResult::Kind::imported);
    EXPECT_EQ(documentCount(), 3);
}

// The import hashes the file it stores and proves its copy by that hash: neither its text extraction nor
// what opens the stored file later in the run (the OCR's check, the viewer) hashes the copy again.
TEST_F(ImportOneTest, TheStoredCopyIsNotHashedAgain) {
    // Large enough for a second hashing to stand out: it would read all 16 MiB, while the bound
    // below allows less than 4 MiB for opening the PDF.
    const qint64 size = 16 * 1024 * 1024;
    const auto imported = importFile(dir.write("Import/gross.pdf", test::paddedPDF("Seite", size)));
    ASSERT_EQ(imported.kind, ImportFileResult::Kind::imported);
    const auto document = library->document(imported.documentID);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount, 1);

    // Taken after the import, so that the reading it has to do itself does not count.
    const qint64 before = test::bytesReadHere();
    EXPECT_TRUE(PDFReading::opensWithinLimits(storedPath(*document)));
    EXPECT_LT(test::bytesReadHere() - before, size / 4);
}

TEST_F(ImportOneTest, FailedInsertLeavesNeitherFileNorRow) {
    const QString path = dir.write("Import/a.txt", "Inhalt");
    // A constraint violation is a duplicate; any other error is passed on. Neither leaves anything.
    library->db().exec(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON documents BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_EQ(importFile(path), ImportFileResult::duplicate());
    EXPECT_TRUE(storeIsEmpty());
    library->db().exec("DROP TRIGGER refuse;");
    // SQLite does not look up the tables in a trigger's body when creating it, so the missing
    // table shows only at the insert, as an ordinary error and not as a constraint violation. The
    // first trigger has to be gone by then, or it would abort the insert before this one is
    // reached.
    library->db().exec(
        "CREATE TEMP TRIGGER broken AFTER INSERT ON documents BEGIN INSERT INTO no_such_table VALUES (1); "
        "END;");
    EXPECT_THROW(importFile(path), SQLiteError);
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_EQ(documentCount(), 0);
    EXPECT_TRUE(followUp->snapshot().first.empty());
    library->db().exec("DROP TRIGGER broken;");
    // The same file goes in once the trigger is dropped, so the failed attempts left nothing that
    // would make it a duplicate.
    EXPECT_EQ(importFile(path).kind, ImportFileResult::Kind::imported);
}

TEST_F(ImportOneTest, SourceChangingDuringTheImportIsUnstableAndLeavesNothing) {
    // At 8 MiB, copying and hashing take long enough for the writer, which appends about every 200
    // µs, to change the file in between.
    const QString path = dir.write("Import/wachsend: Scan.txt", QByteArray(8 << 20, 'a'));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        QFile file(path);
        if (!file.open(QIODevice::Append)) return;
        while (!done) {
            file.write("b");
            // QFile buffers what is written; without the flush the single bytes would reach the
            // file only now and then, and the import might see no change.
            file.flush();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::optional<std::pair<FileStoreError::Kind, QString>> error;
    // The change is caught although refusal() skips the waiting checks, so noticing it is part of
    // the copying itself. The loop ends at the first refusal.
    for (int attempt = 0; attempt < 5 && !error; ++attempt) error = refusal(path);
    // The flag must be set before the join, or the writer would never end. The join in turn must
    // come before the first assertion: leaving the test with the thread still joinable would
    // terminate the program.
    done = true;
    writer.join();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->first, FileStoreError::Kind::unstable);
    EXPECT_EQ(error->second, "wachsend- Scan.txt");  // the stored (cleaned) name
    EXPECT_TRUE(storeIsEmpty());
    EXPECT_EQ(documentCount(), 0);
}

TEST_F(ImportOneTest, StabilityAndCompletenessWhenNotSkipped) {
    // Begins like a PDF but breaks off within its first object, so the end of the document is
    // missing.
    const QString cut = dir.write("Import/cut.pdf", "%PDF-1.4\n1 0 obj");
    const QString text = dir.write("Import/fresh.txt", "frisch");
    const double changed = std::max(changedAt(cut), changedAt(text));
    // One second after the later of the two changes, both files still count as fresh, and the
    // service waits before it takes one. The hook uses that wait to append a byte, so the text
    // file differs from what the service saw before.
    test::FakeClock clock(changed + 1);
    clock.onSleep = [&](int) {
        QFile file(text);
        if (file.open(QIODevice::Append)) file.write("x");
    };
    ImportService watched(library, followUp, clock);
    const auto kindOf = [&](const QString& path) -> std::optional<FileStoreError::Kind> {
        try {
            // With the skip flag off, the checks run against the fake clock. Nothing is returned
            // when the call gives a result instead of throwing.
            watched.importOne(path, ImportMetadata(), false, false);
        } catch (const FileStoreError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf(text), FileStoreError::Kind::unstable);
    clock.onSleep = nullptr;
    // The two times enclose the limit: 119 s after the change the cut PDF is still held back as
    // incomplete, and at 120 s it is accepted. A source that never gets its end is thus imported
    // late, not refused forever.
    clock.set(changed + 119);
    EXPECT_EQ(kindOf(cut), FileStoreError::Kind::incomplete);
    clock.set(changed + 120);
    EXPECT_EQ(kindOf(cut), std::nullopt);  // taken without its end
}
