#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "storage/DocumentRecords.h"

namespace tessora {

// What a caller fixes for one imported file.
struct ImportMetadata {
    std::optional<QString> name;  // absent: from the file name
    std::optional<qint64> folderID;
    DocumentState state = DocumentState::inbox;
    QString source = QStringLiteral("import");  // "import", or "legacy" for the migration
    std::optional<QString> sourceID;            // present: also a duplicate test by (source, source id)
    QStringList tags;
    QString comment;
    QString url;
    std::optional<double> addedAt;  // absent: now
    std::optional<double> docDate;  // absent: the creation date found in the file
    bool trainingExcluded = false;
    bool extractText = true;
    qint64 rating = 0;

    // What the batches and the folder tree import pass: name, dates and source id absent.
    static ImportMetadata forImport(std::optional<qint64> folderID, DocumentState state);
};

// The outcome of one file that was not refused.
struct ImportFileResult {
    enum class Kind { imported, duplicate };
    Kind kind = Kind::duplicate;
    qint64 documentID = 0;  // for imported

    static ImportFileResult imported(qint64 id) { return {Kind::imported, id}; }
    static ImportFileResult duplicate() { return {Kind::duplicate, 0}; }
    bool operator==(const ImportFileResult&) const = default;
};

// The outcome of replacing a document's stored content from its grown source.
enum class ReplaceOutcome {
    replaced,          // stored file, text and features now come from the source
    unchanged,         // the source holds what is stored; nothing changed
    duplicateOfOther,  // another document outside the trash holds that content; nothing changed
    missing,           // no such document (any more); nothing changed
    keptUsersWrite,    // the stored file holds a write of the user's (a highlight, a note); nothing changed
};

// The outcome of one import run.
struct ImportReport {
    struct Failure {
        QString name;
        QString message;
        QString path = {};  // the file as passed, for a file's failure
        bool operator==(const Failure&) const = default;
    };
    // A deferred file as it was passed, with the group and state it was to go into, for a later run.
    struct Retry {
        QString path;
        std::optional<qint64> folderID;
        DocumentState state = DocumentState::inbox;
        bool operator==(const Retry&) const = default;
    };

    std::vector<qint64> importedIDs;
    qint64 duplicates = 0;
    qint64 foldersCreated = 0;
    std::vector<Failure> failed;
    QStringList warnings;  // complete German sentences
    QStringList deferred;  // names of files still being written
    std::vector<Retry> retries;  // the files of `deferred`, in the same order
    bool cancelled = false;

    // The German one-line summary, e.g. "3 importiert, 1 bereits vorhanden, abgebrochen".
    QString summary() const;
    // Whether a file failed or came in with a warning.
    bool hasFailuresOrWarnings() const { return !failed.empty() || !warnings.isEmpty(); }
    // One German line per failed entry, in the order they failed, each naming its file or folder:
    // the failure's own sentence when it names it, else "„rechnung.pdf“ konnte nicht importiert
    // werden: " and the reason.
    QStringList failureLines() const;
};

}  // namespace tessora
