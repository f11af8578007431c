// The training data of the classifier, read as one state of the library.
#include "storage/Library.h"

namespace tessora {

TrainingData Library::trainingData() {
    // One block under the connection's lock: no other thread's statement comes between these reads.
    return db_->withLock([&] {
        TrainingData data;
        QHash<qint64, size_t> positions;
        db_->forEach(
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
        db_->forEach(QStringLiteral("SELECT f.document_id, f.term_id, f.tf FROM features f\n"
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

        db_->forEach(QStringLiteral("SELECT id, term FROM terms"), {}, [&](const SQLiteStatement& row) {
            data.termStrings.insert(memoryTermID(row.columnInt(0)), row.columnText(1));
        });
        db_->forEach(QStringLiteral("SELECT id, name FROM folders"), {}, [&](const SQLiteStatement& row) {
            data.folderNames.insert(row.columnInt(0), row.columnText(1));
        });
        data.folderPaths = folderPathMap();
        return data;
    });
}

}  // namespace tessora
