#include "import/ImportFollowUp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "FakeClock.h"
#include "ImportFixture.h"
#include "import/ImportService.h"
#include "storage/FileStoreError.h"
#include "storage/Library.h"
#include "storage/SQLiteError.h"
#include "support/FailingReader.h"
#include "support/Printers.h"
#include "text/PDFVerdicts.h"

using namespace tessora;
using test::FailingReader;
using test::ImportFixture;

namespace {

// Imports run at `start`; a pass at `start + 60` sees every file written by the test as settled,
// since the tests take far less than a minute.
struct FollowUpTest : ImportFixture {
    const double start = ImportClock::system().now();
    test::FakeClock clock{start};

    qint64 importFile(const QString& path, bool removeOriginal = false) {
        ImportService service(library, followUp, clock);
        const ImportFileResult result = service.importOne(path, ImportMetadata(), true, removeOriginal);
        EXPECT_EQ(result.kind, ImportFileResult::Kind::imported);
        return result.documentID;
    }
    ImportFollowUp::Outcome pass(double offset, const std::function<bool(qint64)>& isBusy = {}) {
        return followUp->check(library, start + offset, isBusy);
    }
    std::vector<ImportFollowUp::Entry> entries() { return followUp->snapshot().first; }
    static void overwrite(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Everything in the document's folder, hidden names included.
    QStringList folderEntries(const LibraryDocument& document) {
        return QDir(QFileInfo(storedPath(document)).path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static QString trashed(const QString& name) {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/" + name;
    }
};

}  // namespace

TEST_F(FollowUpTest, GrownSourceReplacesTheStoredCopyInPlace) {
    const QString source = dir.write("Scan.pdf", minimalPDF("Anfang"));
    const qint64 id = importFile(source);
    library->db().run("UPDATE documents SET modified_at = 1000 WHERE id = ?", {id});  // long ago
    const LibraryDocument before = *library->document(id);
    ASSERT_TRUE(library->files().backup(before.uuid, before.filename));  // as an OCR run leaves it

    const QByteArray complete = minimalPDF("Anfang Stromrechnung vollstaendig Zaehlerstand");
    overwrite(source, complete);
    const ImportFollowUp::Outcome outcome = pass(60);

    EXPECT_EQ(outcome.updatedIDs, std::vector<qint64>{id});
    EXPECT_EQ(outcome.completed, 0);
    const LibraryDocument after = *library->document(id);
    EXPECT_EQ(after.uuid, before.uuid);
    EXPECT_EQ(after.size, complete.size());
    EXPECT_EQ(after.contentHash, sha256(source));
    EXPECT_TRUE(library->documentText(id).contains("Zaehlerstand"));
    EXPECT_EQ(storedBytes(after), complete);
    EXPECT_GT(after.modifiedAt, before.modifiedAt);
    EXPECT_NE(library->features(id), std::vector<TermFrequency>{});
    // No staging, previous or pre-OCR copy stays beside the stored file.
    EXPECT_EQ(folderEntries(after), QStringList{after.filename});

    // The watch now runs until 180 s after the pass that saw the change.
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].deadline, start + 60 + ImportFollowUp::watchDuration);
    EXPECT_EQ(entries()[0].signature, ImportService::signature(source));
    EXPECT_EQ(pass(61).updatedIDs, std::vector<qint64>{});
    EXPECT_EQ(pass(60 + ImportFollowUp::watchDuration).completed, 1);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(QFile::exists(source));
}

// A pass stopped while a grown source is copied or hashed changes nothing: the stored copy stays, and its
// entry waits for the next pass without a failure counted.
TEST_F(FollowUpTest, AStoppedPassLeavesTheCopyAndItsWatchAsTheyWere) {
    const QString source = dir.write("Notiz.txt", "Anfang");
    const qint64 id = importFile(source);
    const LibraryDocument before = *library->document(id);
    overwrite(source, QByteArray(1 << 20, 'z'));
    const ImportFileSignature watched = entries().at(0).signature;
    for (int stopAt = 1;; ++stopAt) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const ImportFollowUp::Outcome outcome =
            followUp->check(library, start + 60, {}, {}, [&] { return ++asked >= stopAt; });
        if (!outcome.updatedIDs.empty()) {
            // Asked before the entry and within the copying and the hashing.
            EXPECT_GT(stopAt, 10);
            break;
        }
        EXPECT_EQ(outcome.completed, 0);
        EXPECT_TRUE(outcome.warnings.isEmpty());
        EXPECT_EQ(storedBytes(*library->document(id)), "Anfang");
        ASSERT_EQ(entries().size(), 1u);
        EXPECT_EQ(entries()[0].signature, watched);
        EXPECT_EQ(entries()[0].failedReplacements, 0);
        EXPECT_EQ(folderEntries(before), QStringList{before.filename});
    }
    EXPECT_EQ(storedBytes(*library->document(id)), QByteArray(1 << 20, 'z'));
}

// The grown source takes the partial copy's place also when the PDF reader dies on it (out of memory,
// out of time on a busy machine) or cannot be started; its text is then none that a read found: the
// document keeps the text, features and page count it had, marked to be read again.
TEST_F(FollowUpTest, AGrownSourceWhoseTextCannotBeReadKeepsTheStoredText) {
    const struct {
        const char* name;
        FailingReader::Way reader;
    } cases[] = {{"Abgestürzt", FailingReader::Way::killed}, {"Nicht gestartet", FailingReader::Way::notStarted}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString source = dir.write(name + ".pdf", minimalPDF("Anfang"));
        const qint64 id = importFile(source);
        const LibraryDocument before = *library->document(id);
        const std::vector<TermFrequency> features = library->features(id);
        ASSERT_EQ(before.pageCount, 1);
        const QByteArray complete = minimalPDF("Anfang Stromrechnung vollstaendig Zaehlerstand");
        overwrite(source, complete);
        const QString hash = sha256(source);
        const std::shared_ptr<void> forget(nullptr, [&](void*) { PDFVerdicts::forget(hash); });

        const ImportFollowUp::Outcome outcome = [&] {
            const FailingReader failing(dir, c.reader);
            return pass(60);
        }();

        EXPECT_EQ(outcome.updatedIDs, std::vector<qint64>{id});
        const LibraryDocument after = *library->document(id);
        EXPECT_EQ(storedBytes(after), complete);
        EXPECT_EQ(after.contentHash, hash);
        EXPECT_EQ(library->documentText(id).trimmed(), "Anfang");
        EXPECT_EQ(after.charCount, before.charCount);
        EXPECT_EQ(after.pageCount, 1);
        EXPECT_EQ(library->features(id), features);
        EXPECT_EQ(library->db().query("SELECT text_source FROM documents WHERE id = ?", {id},
                                      [](const SQLiteStatement& s) { return s.columnText(0); }),
                  std::vector<QString>{Library::unreadTextSource()});
        const std::vector<LibraryDocument> unread = library->documentsWithUnreadText();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread.front().id, id);
        library->trash(id);
        EXPECT_TRUE(library->documentsWithUnreadText().empty());
    }
}

TEST_F(FollowUpTest, SourceThatTheImportWouldRefuseKeepsTheStoredCopy) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> spoil;
    };
    const std::vector<Case> cases = {
        {"truncated to 0 bytes", [](const QString& path) { overwrite(path, {}); }},
        {"replaced by a folder",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkdir(path));
         }},
        {"replaced by a FIFO",
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"over the size limit",
         [](const QString& path) {
             ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), ImportService::maximumFileSize + 1),
                       0);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray original = minimalPDF("Vertrag Nummer " + QByteArray::number(++n));
        const QString source = dir.write(QString("Vertrag %1.pdf").arg(n), original);
        const qint64 id = importFile(source);
        const LibraryDocument before = *library->document(id);
        c.spoil(source);

        EXPECT_THROW(ImportService(library).replaceContent(id, source), FileStoreError);
        const ImportFollowUp::Outcome outcome = pass(60);
        EXPECT_TRUE(outcome.updatedIDs.empty());
        EXPECT_EQ(outcome.completed, 0);
        EXPECT_EQ(*library->document(id), before);
        EXPECT_EQ(storedBytes(before), original);
        EXPECT_EQ(folderEntries(before), QStringList{before.filename});
        // The entry stays, so a source that is written again later is still taken up.
        EXPECT_TRUE(followUp->observedSourcePaths().contains(source));
        followUp->reset();
    }
}

TEST_F(FollowUpTest, FailedDatabaseUpdatePutsTheStoredFileBack) {
    const QByteArray original = minimalPDF("Anfang");
    const QString source = dir.write("Scan.pdf", original);
    const qint64 id = importFile(source);
    const LibraryDocument before = *library->document(id);
    overwrite(source, minimalPDF("Anfang und Ende"));
    library->db().run(
        "CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END");

    EXPECT_THROW(ImportService(library).replaceContent(id, source), SQLiteError);
    EXPECT_EQ(*library->document(id), before);
    EXPECT_EQ(storedBytes(before), original);
    EXPECT_EQ(folderEntries(before), QStringList{before.filename});
    // The check keeps trying at later passes, against the old signature, up to its bound; then it gives
    // the watch up with a warning.
    for (int attempt = 1; attempt < ImportFollowUp::maxFailedReplacements; ++attempt) {
        const ImportFollowUp::Outcome outcome = pass(60 + attempt);
        EXPECT_TRUE(outcome.updatedIDs.empty());
        EXPECT_EQ(outcome.warnings, QStringList{});
        ASSERT_EQ(entries().size(), 1u);
        EXPECT_NE(entries()[0].signature, ImportService::signature(source));
    }
    const ImportFollowUp::Outcome last = pass(70);
    EXPECT_EQ(last.completed, 1);
    EXPECT_TRUE(entries().empty());
    ASSERT_EQ(last.warnings.size(), 1);
    EXPECT_TRUE(last.warnings[0].startsWith(
        "„Scan.pdf“ wurde nach dem Import verändert und konnte nicht aktualisiert werden: Die Änderung passt "
        "nicht zum Inhalt der Datenbank der Bibliothek und wurde nicht gespeichert."))
        << last.warnings[0].toStdString();
    EXPECT_EQ(*library->document(id), before);
}

TEST_F(FollowUpTest, UnchangedOriginalGoesToTheTrashWhenTheWatchEndsOnlyWhenAsked) {
    const QString target = dir.write("Ziel.pdf", minimalPDF("verlinkt"));
    const QString link = dir.file("Verweis.pdf");
    ASSERT_TRUE(QFile::link(target, link));
    const QString kept = dir.write("bleibt.pdf", minimalPDF("bleibt"));
    const QString vanishing = dir.write("weg.pdf", minimalPDF("weg"));
    importFile(link, true);
    const qint64 keptID = importFile(kept, false);
    const qint64 vanishingID = importFile(vanishing, true);

    // A source the user deletes ends its watch silently; its document stays.
    ASSERT_TRUE(QFile::remove(vanishing));
    EXPECT_EQ(pass(60).completed, 1);
    EXPECT_TRUE(library->document(vanishingID));
    ASSERT_EQ(entries().size(), 2u);

    const ImportFollowUp::Outcome ended = pass(ImportFollowUp::watchDuration);
    EXPECT_EQ(ended.completed, 2);
    EXPECT_TRUE(ended.warnings.isEmpty());
    EXPECT_TRUE(entries().empty());
    // The link as passed to the import goes, not its target.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(trashed("Verweis.pdf")).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(library->document(keptID));
}

TEST_F(FollowUpTest, BusyOrStillWrittenSourceWaitsAndKeepsItsWatch) {
    const QString source = dir.write("Scan.pdf", minimalPDF("Anfang"));
    const qint64 id = importFile(source);
    const QString hash = *library->document(id)->contentHash;
    overwrite(source, minimalPDF("Anfang und Ende"));

    // Written a moment ago: not settled yet.
    const double justNow = ImportClock::system().now();
    EXPECT_TRUE(followUp->check(library, justNow, {}).updatedIDs.empty());
    // Queued for OCR: left alone, while the watch keeps moving.
    std::vector<qint64> asked;
    const auto busy = [&](qint64 document) {
        asked.push_back(document);
        return true;
    };
    EXPECT_TRUE(pass(100, busy).updatedIDs.empty());
    EXPECT_EQ(asked, std::vector<qint64>{id});
    EXPECT_EQ(library->document(id)->contentHash, hash);
    ASSERT_EQ(entries().size(), 1u);
    EXPECT_EQ(entries()[0].deadline, start + 100 + ImportFollowUp::watchDuration);

    EXPECT_EQ(pass(101, [](qint64) { return false; }).updatedIDs, std::vector<qint64>{id});
    EXPECT_NE(library->document(id)->contentHash, hash);
}

// A grown source whose modification time lies ahead of the clock (written onto a stick under another
// time zone) settles once the passes, which come every 2 s, saw it the same over the quiet window, and
// then replaces the partial copy.
TEST_F(FollowUpTest, AGrownSourceDatedAheadOfTheClockSettlesOnceItStayedTheSame) {
    const QString source = dir.write("Scan.pdf", minimalPDF("Anfang"));
    const qint64 id = importFile(source);
    overwrite(source, minimalPDF("Anfang und Ende"));
    const timespec dayAhead[2] = {{0, UTIME_OMIT}, {time(nullptr) + 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), dayAhead, 0), 0);

    EXPECT_TRUE(pass(60).updatedIDs.empty());
    EXPECT_TRUE(pass(62).updatedIDs.empty());
    EXPECT_EQ(pass(64).updatedIDs, std::vector<qint64>{id});
    EXPECT_TRUE(library->documentText(id).contains("Ende"));
}

TEST_F(FollowUpTest, SameContentOnlyRefreshesAndAPartialCopyOfAnotherDocumentGoesToTheTrash) {
    const QByteArray complete = minimalPDF("Kontoauszug vollstaendig");
    const qint64 other = importFile(dir.write("Kontoauszug.pdf", complete));
    const QString partial = dir.write("Kontoauszug (Teil).pdf", complete.left(complete.size() - 40));
    const qint64 partialID = importFile(partial);
    const QString touched = dir.write("Brief.pdf", minimalPDF("Brief"));
    const qint64 touchedID = importFile(touched);
    const LibraryDocument touchedBefore = *library->document(touchedID);

    overwrite(partial, complete);
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(start) - 30, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(touched).constData(), times, 0), 0);

    const ImportFollowUp::Outcome outcome = pass(60);
    EXPECT_TRUE(outcome.updatedIDs.empty());
    EXPECT_EQ(outcome.trashedIDs, std::vector<qint64>{partialID});
    EXPECT_EQ(outcome.completed, 1);
    EXPECT_EQ(outcome.warnings,
              QStringList{"Teilkopie von „Kontoauszug (Teil).pdf“ in den Papierkorb verschoben; die "
                          "vollständige Fassung ist bereits vorhanden."});
    EXPECT_EQ(library->document(partialID)->state, DocumentState::trash);
    EXPECT_EQ(library->document(other)->state, DocumentState::inbox);
    EXPECT_TRUE(QFile::exists(partial));

    // Only the modification time changed: nothing replaced, the entry takes the new signature.
    EXPECT_EQ(*library->document(touchedID), touchedBefore);
    ASSERT_EQ(entries().size(), 2u);  // the first import's entry and the touched one
    EXPECT_EQ(entries()[1].signature, ImportService::signature(touched));
}

TEST_F(FollowUpTest, ResetDuringAPassWinsAndEntriesAddedMeanwhileStay) {
    const QString source = dir.write("Scan.pdf", minimalPDF("Anfang"));
    importFile(source);
    overwrite(source, minimalPDF("Anfang und Ende"));

    const QString late = dir.write("Spaeter.pdf", minimalPDF("spaeter"));
    pass(60, [&](qint64) {
        importFile(late);  // an import appends while the pass runs
        return true;
    });
    ASSERT_EQ(entries().size(), 2u);
    EXPECT_EQ(entries()[1].source, QFileInfo(late).canonicalFilePath());

    pass(61, [&](qint64) {
        followUp->reset();  // the owner switched libraries meanwhile
        return false;
    });
    EXPECT_TRUE(entries().empty());
}
