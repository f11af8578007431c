#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "import/ImportClock.h"
#include "import/ImportService.h"
#include "migration/MigrationRecords.h"

namespace tessora {

class Library;

// Takes over the groups and documents of the previously used document manager: an export script
// reads that program's data (it is never changed) and writes the exchange file, whose records become
// groups and documents of the library. One service serves one run; the run blocks its thread
// (script, parsing and every import), so the model calls it on a background thread.
//
// The exchange file: UTF-8; records separated by U+001D, each trimmed of white space and line breaks
// at both ends (empty ones skipped); fields separated by U+001E, not quoted or trimmed; at least 12
// fields (more are ignored), field 0 not empty:
//   0 the record's id in the previous program (the duplicate key and the document's source id)
//   1 name (empty: field 2)   2 file name (empty: field 1)
//   3 group path, levels from the top separated by U+001C   4 absolute path of the file
//   5 tags separated by U+001F   6 comment   7 web address
//   8 creation date   9 modification date, both yyyy-MM-ddTHH:mm:ss, in UTC when "Z" follows,
//     else in local time
//   10 not read   11 rating, a decimal integer with optional sign (anything else: 0)
class LegacyImportService final {
public:
    // One record of the exchange file.
    struct Row {
        QString uuid;
        QString name;
        QString filename;
        QString folderPath;  // as written: levels separated by U+001C
        QString filePath;    // as written
        QStringList tags;
        QString comment;
        QString url;
        std::optional<double> creationDate;  // seconds since 1970
        std::optional<double> modificationDate;
        qint64 rating = 0;  // as written, not limited to a range

        // The name without the file name's extension when it ends in it (compared without regard to
        // case): "Scan.PDF" with the file name "scan.pdf" gives "Scan".
        QString displayName() const;
        bool operator==(const Row&) const = default;
    };

    using Progress = std::function<void(const MigrationPhase&)>;
    using IsCancelled = std::function<bool()>;

    // The export script shipped with the application (a Qt resource): POSIX sh in UTF-8.
    static QString defaultScriptPath();

    // A service on the library. `scriptPath` names the export script to run and `clock` serves the
    // imports' stability wait; both are there for tests.
    explicit LegacyImportService(std::shared_ptr<Library> library, QString scriptPath = defaultScriptPath(),
                                 const ImportClock& clock = ImportClock::system());

    // Runs the export for the previous program `sourceAppName` (the name of its application entry),
    // parses the exchange file and imports its records in file order: a record whose id came earlier
    // in the file or whose document the library already holds (also in the trash) counts as a
    // duplicate, one whose file is missing as skipped, one whose import throws as failed (the first
    // 20 with their texts). Each record's group path is found or created level by level, levels
    // compared without regard to case; documents are filed with the record's name, tags, comment,
    // web address, dates and rating (limited to 0 … 5), and their files stay where they are.
    // `isCancelled` is asked before each record, `stopWanted` within the script's run and each import's
    // waiting, hashing and copying; a cancelled or stopped run returns its report as far as it got, the
    // record it stopped left out.
    // The exchange file lives in a private folder that is removed on every way out.
    // Both callbacks are called on the calling thread; the last progress is importing(n, n, "").
    // Throws MigrationError (and nothing else) when the run's private folder cannot be made, the
    // script is missing or fails, the exchange file is missing or not UTF-8, or it holds no usable
    // record; nothing is imported then.
    MigrationReport run(const QString& sourceAppName, const Progress& progress,
                        const IsCancelled& isCancelled, const IsCancelled& stopWanted = {});

    // The usable records of an exchange file's text, in file order; never fails.
    static std::vector<Row> parse(const QString& text);

private:
    // Runs the export script so that it writes the exchange file at `exchangePath`; a stop kills it.
    void executeExport(const QString& exchangePath, const QString& sourceAppName,
                       const IsCancelled& stopWanted);
    // The deepest group of the path, creating what is missing; absent for no components, or when even
    // the first level could neither be found nor created. `cache` maps U+001C-joined path prefixes to
    // group ids for one run; `created` collects the ids of the groups created here.
    std::optional<qint64> resolveFolder(const QStringList& components, QHash<QString, qint64>& cache,
                                        std::vector<qint64>& created);

    std::shared_ptr<Library> library_;
    ImportService importer_;
    QString scriptPath_;
    const ImportClock& clock_;
};

}  // namespace tessora
