// Keeping stored files and their rows in agreement across interruptions: replacing a stored file
// together with its row, and finishing at the opening what an interrupted run left.
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/Paths.h"
#include "storage/Library.h"

namespace tessora {

namespace {

// A note in `meta` of a replacement whose row is committed while its file may not be in place yet:
// the key names the document, the value the staged file and whether the pre-OCR copy goes too.
const QString notePrefix = QStringLiteral("pending_replacement:");

struct Note {
    QString staged;  // the staged file's name in the store's work folder
    bool dropBackup = false;
};

QString noteText(const Note& note) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"staged", note.staged}, {"dropBackup", note.dropBackup}})
            .toJson(QJsonDocument::Compact));
}

// Absent for a value this program did not write: a name that could lead out of the work folder.
std::optional<Note> parsedNote(const QString& text) {
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    Note note{object.value("staged").toString(), object.value("dropBackup").toBool()};
    if (!note.staged.startsWith(QLatin1String("staged-")) || note.staged.contains(QLatin1Char('/')))
        return std::nullopt;
    return note;
}

}  // namespace

bool Library::replaceStoredFile(qint64 documentID, const StoredDocumentFile& file, const QString& staged,
                                bool dropBackup, const std::function<void()>& update,
                                const StoredFileGuard& guard) {
    if (guard) {
        bool ran = false;
        try {
            guard(documentID, [&] {
                ran = true;
                replaceStoredFile(documentID, file, staged, dropBackup, update);
            });
        } catch (...) {
            if (!ran) FileStore::discard(staged);
            throw;
        }
        if (!ran) FileStore::discard(staged);
        return ran;
    }
    const QString key = notePrefix + QString::number(documentID);
    bool present = false;
    try {
        db().transaction([&] {
            update();
            present = !db().query(QStringLiteral("SELECT 1 FROM documents WHERE id = ?"), {documentID},
                                  [](const SQLiteStatement&) { return true; })
                           .empty();
            if (present)
                db().run(QStringLiteral("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)"),
                         {key, noteText({QFileInfo(staged).fileName(), dropBackup})});
        });
    } catch (...) {
        FileStore::discard(staged);
        throw;
    }
    if (!present) {
        // Deleted meanwhile: putting the file in place would bring its folder back.
        FileStore::discard(staged);
        throw LibraryError::notFound();
    }
    // From here on the row describes the new file; a kill before the note is gone leaves the rest to
    // the next opening.
    files().putInPlace(staged, file.uuid, file.filename);
    if (dropBackup) files().removeBackup(file.uuid, file.filename);
    try {
        db().run(QStringLiteral("DELETE FROM meta WHERE key = ?"), {key});
    } catch (const UserError&) {
        // The next opening finds the staged file gone and drops the note.
    }
    return true;
}

void Library::finishInterruptedWork() {
    struct Pending {
        QString key;
        QString value;
    };
    const auto pending = db_->query(QStringLiteral("SELECT key, value FROM meta WHERE substr(key, 1, ?) = ?"),
                                    {qint64(notePrefix.size()), notePrefix}, [](const SQLiteStatement& s) {
                                        return Pending{s.columnText(0), s.columnText(1)};
                                    });
    QSet<QString> keptStaged;
    for (const Pending& entry : pending) {
        const std::optional<Note> note = parsedNote(entry.value);
        if (note) {
            const QString staged = files_->stagedPath(note->staged);
            const auto rows =
                db_->query(QStringLiteral("SELECT uuid, filename FROM documents WHERE id = ?"),
                           {entry.key.mid(notePrefix.size()).toLongLong()}, [](const SQLiteStatement& s) {
                               return StoredDocumentFile{s.columnText(0), s.columnText(1)};
                           });
            try {
                if (rows.empty()) {
                    FileStore::discard(staged);
                } else {
                    // The row was committed: its file goes in place now (unless it went already).
                    if (paths::existsAt(staged)) files_->putInPlace(staged, rows[0].uuid, rows[0].filename);
                    if (note->dropBackup) files_->removeBackup(rows[0].uuid, rows[0].filename);
                }
            } catch (const FileStoreError&) {
                keptStaged.insert(note->staged);  // tried again at the next opening
                continue;
            }
        }
        db_->run(QStringLiteral("DELETE FROM meta WHERE key = ?"), {entry.key});
    }

    if (files_->hasUnfinishedWork())
        quarantinedAtOpening_ = files_->finishUnfinishedWork([this] { return documentUUIDs(); }, keptStaged);
}

}  // namespace tessora
