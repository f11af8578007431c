/*
 * Gives the storage tests a real library on disk, with shortcuts around its API. Documents go in
 * through addDocument, and the helpers then read single columns, counts, full-text hits and term
 * texts back through the library's own database connection. asMap and storedFeatures bring the
 * written and the stored terms into the same sorted map, so a test can compare the two directly.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Uuid.h"
#include "storage/Database.h"
#include "storage/Library.h"
#include "support/TempDir.h"

namespace tessora::test {

// A fresh library in a temporary folder, with small helpers to add documents and read raw columns.
struct LibraryFixture : ::testing::Test {
    // Declared before library, so it exists when the library is created inside it and is destroyed
    // only after the library.
    TempDir dir;
    std::unique_ptr<Library> library = std::make_unique<Library>(dir.file("Bibliothek"));

    Database& db() { return library->db(); }

    static DocumentDraft draft(const QString& name = QStringLiteral("Rechnung")) {
        DocumentDraft d;
        d.uuid = uuid::newText();
        d.name = name;
        d.filename = name + QStringLiteral(".pdf");
        d.ext = QStringLiteral("pdf");
        d.mime = QStringLiteral("application/pdf");
        d.addedAt = 1000;
        d.modifiedAt = 1000;
        return d;
    }

    qint64 add(const DocumentDraft& d, const TermCounts& terms = {}) {
        return library->addDocument(d, terms, 0);
    }

    // A column name cannot be bound as a parameter, so it is pasted into the SQL: pass fixed names
    // only.
    QString text(qint64 id, const QString& column) {
        const auto rows = db().query(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column),
                                     {id}, [](const SQLiteStatement& s) { return s.columnText(0); });
        return rows.empty() ? QStringLiteral("<no row>") : rows.front();
    }
    double real(qint64 id, const QString& column) {
        const auto rows = db().query(QStringLiteral("SELECT %1 FROM documents WHERE id = ?").arg(column),
                                     {id}, [](const SQLiteStatement& s) { return s.columnDouble(0); });
        return rows.empty() ? -1 : rows.front();
    }
    // A missing row gives false just as a filled column does.
    bool isNull(qint64 id, const QString& column) {
        const auto rows =
            db().query(QStringLiteral("SELECT %1 IS NULL FROM documents WHERE id = ?").arg(column), {id},
                       [](const SQLiteStatement& s) { return s.columnInt(0) != 0; });
        return !rows.empty() && rows.front();
    }
    // -1 stands for "no value". No COUNT(*) yields it, so it cannot pass for a real count.
    qint64 count(const QString& sql, const SQLParams& params = {}) {
        return db().scalarInt(sql, params).value_or(-1);
    }

    // Document ids that the full-text index finds for a query.
    std::vector<qint64> ftsMatch(const QString& query) {
        return db().query(
            QStringLiteral("SELECT rowid FROM documents_fts WHERE documents_fts MATCH ? ORDER BY rowid"),
            {query}, [](const SQLiteStatement& s) { return s.columnInt(0); });
    }

    // The term texts and counts stored for a document.
    std::map<QString, qint64> storedFeatures(qint64 id) {
        std::map<QString, qint64> result;
        for (const TermFrequency& f : library->features(id)) {
            const auto term = db().query(QStringLiteral("SELECT term FROM terms WHERE id = ?"), {f.termID},
                                         [](const SQLiteStatement& s) { return s.columnText(0); });
            // A term ID without a row in terms shows up under "<missing>", so a dangling reference
            // breaks the comparison with asMap instead of vanishing.
            result[term.empty() ? QStringLiteral("<missing>") : term.front()] = f.tf;
        }
        return result;
    }
};

inline std::map<QString, qint64> asMap(const TermCounts& terms) {
    std::map<QString, qint64> result;
    for (auto it = terms.cbegin(); it != terms.cend(); ++it) result[it.key()] = it.value();
    return result;
}

}  // namespace tessora::test
