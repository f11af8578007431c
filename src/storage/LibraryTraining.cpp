// The training data of the classifier, read as one state of the library.
#include "storage/FolderTree.h"
#include "storage/Library.h"

namespace tessora {

TrainingData Library::trainingData() {
    // Reading a large library's training data takes seconds. A read-only connection of its own, in one
    // read transaction, sees one state of the library, and the library's connection stays free for the
    // window's reads meanwhile.
    if (!db_->isOpen()) throw SQLiteError::closed();
    Database reader(db_->path(), Database::ReadOnly{});
    reader.exec(QStringLiteral("BEGIN;"));
    TrainingData data;
    QHash<qint64, size_t> positions;
    reader.forEach(
        QStringLiteral("SELECT id, folder_id, name FROM documents\n"
                       "WHERE state = 'filed' AND folder_id IS NOT NULL AND training_excluded = 0\n"
                       "ORDER BY id"),
        {}, [&](const SQLiteStatement& row) {
            positions.insert(row.columnInt(0), data.documents.size());
            data.documents.push_back({row.columnInt(0), row.columnInt(1), row.columnText(2), {}});
        });

    // Rows come grouped by document, so the position is looked up once per document.
    std::optional<qint64> current;
    TrainingDoc* target = nullptr;
    reader.forEach(QStringLiteral("SELECT f.document_id, f.term_id, f.tf FROM features f\n"
                                  "JOIN documents d ON d.id = f.document_id\n"
                                  "WHERE d.state = 'filed' AND d.folder_id IS NOT NULL AND "
                                  "d.training_excluded = 0\n"
                                  "ORDER BY f.document_id"),
                   {}, [&](const SQLiteStatement& row) {
                       const qint64 document = row.columnInt(0);
                       if (document != current) {
                           current = document;
                           const auto found = positions.constFind(document);
                           target = found == positions.constEnd() ? nullptr : &data.documents[*found];
                       }
                       if (target)
                           target->terms.push_back({memoryTermID(row.columnInt(1)), row.columnInt(2)});
                   });

    reader.forEach(QStringLiteral("SELECT id, term FROM terms"), {}, [&](const SQLiteStatement& row) {
        data.termStrings.insert(memoryTermID(row.columnInt(0)), row.columnText(1));
    });
    reader.forEach(QStringLiteral("SELECT id, name FROM folders"), {}, [&](const SQLiteStatement& row) {
        data.folderNames.insert(row.columnInt(0), row.columnText(1));
    });
    data.folderPaths = FolderTree::paths(allFolders(reader));
    reader.exec(QStringLiteral("COMMIT;"));
    return data;
}

}  // namespace tessora
