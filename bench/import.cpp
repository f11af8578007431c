// Batch import of 2,000 real files (PDFs set with groff from the system's manual pages, and plain
// text) from the import folder into a fresh library, against a floor that does the same work by hand and
// gives the same documents: each new file hashed, copied into the store with fsync, its text read with
// poppler in this process (the same pages' text, joined the same way, that the import's PDF reader
// gives), the same rows (document, full-text entry through the schema's trigger, terms and term features
// from the same tokenizer) written through the sqlite3 C API with the same pragmas and the log copied
// into the file as often, one transaction per document. The ratio is printed only when the floor's
// library holds the same texts for the same files.
// The import also reads its PDFs in a separate reader process and hashes each copy again to prove it;
// the floor does neither. The earlier floor of cp and one pdftotext per PDF, which does none of the
// database work and no forced writes and gives other text, is printed beside them without a ratio.
//
// Some manual pages are byte-identical copies of others under another name, so a few files of the
// corpus are duplicates that neither side imports; rates count the files imported.
#include <fcntl.h>
#include <poppler-qt6.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "import/ImportService.h"
#include "platform/PDFText.h"
#include "platform/Unicode.h"
#include "platform/Uuid.h"
#include "storage/Database.h"
#include "storage/Library.h"
#include "support/BenchCorpus.h"
#include "support/BenchSupport.h"
#include "text/TextExtractor.h"
#include "text/Tokenizer.h"

using namespace tessora;

namespace {

// The floor's statements, each prepared once.
class FloorDatabase {
public:
    explicit FloorDatabase(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_busy_timeout(db_, 10000);
        exec(
            "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
            "PRAGMA temp_store = MEMORY;");
        // The log is copied into the file as often as the library's connection copies it.
        exec(QByteArray("PRAGMA wal_autocheckpoint = " + QByteArray::number(Database::checkpointPages) + ";")
                 .constData());
        prepare(
            &document_,
            "INSERT INTO documents(uuid, name, filename, ext, mime, size, page_count, content_hash, "
            "folder_id, state, added_at, modified_at, doc_date, text, text_source, comment, url, source, "
            "source_id, rating, flagged, training_excluded, token_count, char_count, correspondent, "
            "document_type) VALUES(?,?,?,?,?,?,?,?,NULL,'inbox',?,?,NULL,?,?,'','','import',NULL,0,0,0,?,?,"
            "'','')");
        prepare(&insertTerm_, "INSERT OR IGNORE INTO terms(term) VALUES(?)");
        prepare(&selectTerm_, "SELECT id FROM terms WHERE term = ?");
        prepare(&feature_, "INSERT OR REPLACE INTO features(document_id, term_id, tf) VALUES(?,?,?)");
        sqlite3_stmt* terms = nullptr;
        prepare(&terms, "SELECT id, term FROM terms");
        while (sqlite3_step(terms) == SQLITE_ROW)
            termIDs_.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(terms, 1))),
                            sqlite3_column_int64(terms, 0));
        sqlite3_finalize(terms);
    }
    ~FloorDatabase() {
        for (sqlite3_stmt* s : {document_, insertTerm_, selectTerm_, feature_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    bool add(const QString& name, const QString& filename, const QString& ext, qint64 size, qint64 pages,
             const QString& hash, const QString& text, const FeatureMap& features) {
        exec("BEGIN IMMEDIATE;");
        sqlite3_reset(document_);
        int i = 1;
        const double now = bench::now();
        const bool pdf = ext == u"pdf";
        for (const QString& value : {uuid::newText(), name, filename, ext,
                                     pdf ? QStringLiteral("application/pdf") : QStringLiteral("text/plain")})
            bindText(document_, i++, value);
        sqlite3_bind_int64(document_, i++, size);
        sqlite3_bind_int64(document_, i++, pages);
        bindText(document_, i++, hash);
        sqlite3_bind_double(document_, i++, now);
        sqlite3_bind_double(document_, i++, now);
        bindText(document_, i++, text);
        bindText(document_, i++, pdf ? QStringLiteral("pdf") : QStringLiteral("text"));
        sqlite3_bind_int64(document_, i++, features.tokenCount);
        sqlite3_bind_int64(document_, i++, qint64(unicode::graphemeCount(text)));
        if (sqlite3_step(document_) != SQLITE_DONE) return fail();
        const qint64 id = sqlite3_last_insert_rowid(db_);
        std::vector<std::pair<qint64, qint64>> rows;
        for (auto it = features.terms.cbegin(); it != features.terms.cend(); ++it) {
            auto known = termIDs_.constFind(it.key());
            if (known == termIDs_.cend()) {
                for (sqlite3_stmt* s : {insertTerm_, selectTerm_}) {
                    sqlite3_reset(s);
                    bindText(s, 1, it.key());
                }
                sqlite3_step(insertTerm_);
                if (sqlite3_step(selectTerm_) != SQLITE_ROW) return fail();
                known = termIDs_.insert(it.key(), sqlite3_column_int64(selectTerm_, 0));
                // A lookup left on its row would hold its read of the log open, and no checkpoint could
                // copy the log into the file while the floor runs: it would grow without end.
                sqlite3_reset(selectTerm_);
            }
            rows.emplace_back(*known, it.value());
        }
        for (const auto& [term, tf] : rows) {
            sqlite3_reset(feature_);
            sqlite3_bind_int64(feature_, 1, id);
            sqlite3_bind_int64(feature_, 2, term);
            sqlite3_bind_int64(feature_, 3, tf);
            if (sqlite3_step(feature_) != SQLITE_DONE) return fail();
        }
        exec("COMMIT;");
        return true;
    }

private:
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    void prepare(sqlite3_stmt** s, const char* sql) { sqlite3_prepare_v2(db_, sql, -1, s, nullptr); }
    static void bindText(sqlite3_stmt* s, int index, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    bool fail() {
        std::printf("floor: %s\n", sqlite3_errmsg(db_));
        exec("ROLLBACK;");
        return false;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* document_ = nullptr;
    sqlite3_stmt* insertTerm_ = nullptr;
    sqlite3_stmt* selectTerm_ = nullptr;
    sqlite3_stmt* feature_ = nullptr;
    QHash<QString, qint64> termIDs_;
};

// Writes the bytes to a new hidden file in the folder, forces them to the disk and renames the file
// to its name, as the file store does.
bool storeWithFsync(const QString& folder, const QString& name, const QByteArray& bytes) {
    if (!QDir().mkpath(folder)) return false;
    const QByteArray temporary = QFile::encodeName(folder + "/.store-" + uuid::newText());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return written &&
           ::rename(temporary.constData(), QFile::encodeName(folder + "/" + name).constData()) == 0;
}

struct FloorResult {
    double seconds = 0;
    int imported = 0;
};

// The text and page count of one PDF as the import reads them, with poppler in this process.
std::pair<QString, int> pdfText(const QString& path) {
    const std::unique_ptr<Poppler::Document> document = PDFText::openReadable(path);
    if (!document) return {};
    return {PDFText::pagesText(*document, TextExtractor::kMaxCharacters), document->numPages()};
}

// The same work as the import, by hand.
FloorResult importByHand(const QStringList& files, const QString& root) {
    // A library made by the application and closed again, so that the floor writes into the same schema.
    Library(root).close();
    FloorDatabase db(root + "/tessora.sqlite");
    FloorResult result;
    const double start = bench::now();
    QSet<QByteArray> hashes;
    for (const QString& file : files) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = in.readAll();
        const QString fileName = QFileInfo(file).fileName();
        const QString ext = QFileInfo(file).suffix().toLower();
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        if (hashes.contains(hash)) continue;
        hashes.insert(hash);
        const QString uuid = uuid::newText();
        const QString folder = root + "/Files/" + uuid.left(2) + "/" + uuid;
        if (!storeWithFsync(folder, fileName, bytes)) continue;
        const auto [text, pages] =
            ext == u"pdf" ? pdfText(folder + "/" + fileName) : std::pair{QString::fromUtf8(bytes), 0};
        const QString name = QFileInfo(file).completeBaseName();
        if (db.add(name, fileName, ext, bytes.size(), pages, QString::fromLatin1(hash), text,
                   Tokenizer::features(text, name)))
            ++result.imported;
    }
    result.seconds = bench::now() - start;
    return result;
}

// Each document's text by its content hash, from the library's database file.
QHash<QString, QString> textsByHash(const QString& root) {
    QHash<QString, QString> texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(root + "/tessora.sqlite").constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT content_hash, text FROM documents", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                texts.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                             QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                               sqlite3_column_bytes(s, 1)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return texts;
}

// How many of the import's documents the floor's library holds with the same text.
qsizetype sameTexts(const QString& importRoot, const QString& floorRoot) {
    const QHash<QString, QString> imported = textsByHash(importRoot), byHand = textsByHash(floorRoot);
    qsizetype same = 0;
    for (auto it = imported.cbegin(); it != imported.cend(); ++it)
        if (const auto found = byHand.constFind(it.key()); found != byHand.cend() && *found == it.value())
            ++same;
    return same;
}

struct ImportRun {
    double seconds = 0;
    ImportReport report;
};

// The import: a fresh library, the files in its import folder, settled (older than the quiet window),
// then listed, filtered for known content and imported as one batch.
ImportRun importIntoNewLibrary(const QStringList& files, const QString& root) {
    auto library = std::make_shared<Library>(root);
    for (const QString& file : files)
        QFile::copy(file, library->importURL() + "/" + QFileInfo(file).fileName());
    QThread::msleep(static_cast<unsigned long>(ImportService::quietWindow * 1000 + 200));
    ImportRun result;
    const double start = bench::now();
    const QStringList listed = ImportService::filesInImportFolder(library->importURL());
    const auto filtered = ImportService::filterExistingDuplicates(listed, *library);
    ImportService service(library);
    result.report = service.importBatch(filtered.kept, std::nullopt, DocumentState::inbox, false, {}, {});
    result.seconds = bench::now() - start;
    library->close();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::printLoad("import", "start");
    const QString source = bench::importCorpus();
    const QStringList files = bench::filesOf(source);
    qint64 bytes = 0, pdfs = 0;
    for (const QString& file : files) {
        bytes += QFileInfo(file).size();
        if (file.endsWith(".pdf")) ++pdfs;
    }
    std::printf("corpus: %lld files (%lld PDF), %.1f MB\n", qlonglong(files.size()), qlonglong(pdfs),
                double(bytes) / 1e6);

    QTemporaryDir work(QDir::tempPath() + "/tessora-bench-import-XXXXXX");

    // The import and its floor twice each, in the order import, floor, floor, import, and the better
    // run of each: a load that changes during the runs weighs on both sides alike.
    ImportRun importRun;
    FloorResult floor;
    for (int run = 0; run < 4; ++run) {
        const QString root = work.filePath(QStringLiteral("Bibliothek %1").arg(run));
        if (run == 0 || run == 3) {
            ImportRun next = importIntoNewLibrary(files, root);
            if (run == 0 || next.seconds < importRun.seconds) importRun = std::move(next);
        } else {
            const FloorResult next = importByHand(files, root);
            if (run == 1 || next.seconds < floor.seconds) floor = next;
        }
    }
    const qsizetype same = sameTexts(work.filePath(QStringLiteral("Bibliothek 0")),
                                     work.filePath(QStringLiteral("Bibliothek 1")));
    const ImportReport& report = importRun.report;
    const double importSeconds = importRun.seconds;
    const double imported = double(report.importedIDs.size());

    // The earlier floor: cp of all files, then pdftotext on each PDF.
    const double copyStart = bench::now();
    QProcess::execute("cp", QStringList{"-r", source, work.filePath("cp")});
    for (const QString& file : bench::filesOf(work.filePath("cp")))
        if (file.endsWith(".pdf")) bench::runProgram("pdftotext", {file, file + ".txt"});
    const double copySeconds = bench::now() - copyStart;

    std::printf("import: %s\n", qPrintable(report.summary()));
    std::printf("import: better of 2 runs %.2f s, %.0f imported files/s\n", importSeconds,
                imported / importSeconds);
    std::printf("floor (the same work by hand): better of 2 runs %.2f s for %d files, %.0f files/s\n",
                floor.seconds, floor.imported, double(floor.imported) / floor.seconds);
    std::printf("floor: the same text as the import for %lld of %lld documents\n", qlonglong(same),
                qlonglong(imported));
    // A floor is one only while it gives the same documents.
    if (same == qsizetype(imported) && floor.imported == int(imported))
        std::printf("ratio import/floor: %.2f (aim <= 1.5)\n", importSeconds / floor.seconds);
    else
        std::printf("the floor gave other documents: no ratio\n");
    std::printf("cp + one pdftotext per PDF (no database, no fsync, other text; no ratio): %.2f s\n",
                copySeconds);
    std::printf("peak memory: %.0f MiB\n", bench::peakMemoryMiB());
    bench::printLoad("import", "end");
    return report.failed.empty() && floor.imported == int(imported) ? 0 : 1;
}
