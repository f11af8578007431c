#pragma once

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "platform/UserError.h"

namespace tessora {

// The result of one migration run, kept by the model for the migration sheet and the undo.
struct MigrationReport {
    qint64 imported = 0;        // records whose file became a new document
    qint64 duplicates = 0;      // uuid repeated in the exchange file, or content already held
    qint64 failed = 0;          // records whose import threw
    qint64 skipped = 0;         // records whose file path names nothing that exists
    qint64 foldersCreated = 0;  // groups created by this run's group resolution
    double duration = 0;        // seconds from start to end of the run
    bool cancelled = false;
    QStringList errors;  // the first 20 failures: record name, ": ", error text
    std::vector<qint64> importedIDs;       // in record order
    std::vector<qint64> createdFolderIDs;  // in the order of Library::allFolders()

    // e.g. "12 Dokumente übernommen · 3 Gruppen angelegt · 1 bereits vorhanden · abgebrochen";
    // the nouns keep these forms for a count of 1.
    QString summary() const;
};

// Progress of a migration run, handed to its progress callback.
struct MigrationPhase {
    enum class Kind { reading, parsing, importing };
    Kind kind = Kind::reading;
    qint64 completed = 0;  // importing only
    qint64 total = 0;      // importing only
    QString name;          // importing only: the record's name

    static MigrationPhase reading() { return {Kind::reading, 0, 0, {}}; }
    static MigrationPhase parsing() { return {Kind::parsing, 0, 0, {}}; }
    static MigrationPhase importing(qint64 completed, qint64 total, QString name) {
        return {Kind::importing, completed, total, std::move(name)};
    }
    bool operator==(const MigrationPhase&) const = default;
};

// The failure of a whole migration run.
class MigrationError : public UserError {
public:
    enum class Kind { appleScript, unreadableExport, scriptMissing, noDocuments, workFolder };

    // A failed run of the export script (it stands in for the automation of the previous
    // application): its error number and message, shown when `explained` (the script's own words), else
    // only kept in message().
    static MigrationError appleScript(int code, const QString& message, bool explained = true);
    static MigrationError unreadableExport(const QString& detail);
    static MigrationError scriptMissing();
    static MigrationError noDocuments();
    // The run's own private folder (for the exchange file and the script) could not be made; the
    // detail is the file system's sentence.
    static MigrationError workFolder(const QString& detail);

    // The only detail ever given to unreadableExport.
    static QString emptyOrNotUTF8Detail();

    Kind kind() const { return kind_; }
    int code() const { return code_; }           // appleScript only
    // appleScript: message; unreadableExport, workFolder: detail
    const QString& message() const { return message_; }

private:
    MigrationError(Kind kind, int code, QString message, QString description)
        : UserError(std::move(description)), kind_(kind), code_(code), message_(std::move(message)) {}

    Kind kind_;
    int code_;
    QString message_;
};

}  // namespace tessora
