/*
 * Gives each import test its own library on disk and a way to compare what an import left behind
 * from two sides. Services made here write through the shared library and follow-up list. The
 * helpers then read the document rows from the database and the stored files directly from the
 * file system.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "FakeClock.h"
#include "import/ImportFollowUp.h"
#include "import/ImportService.h"
#include "storage/Library.h"
#include "support/PDFFixtures.h"
#include "support/TempDir.h"

namespace tessora::test {

// A fresh library in a temporary folder, with a follow-up list and helpers to look into its store.
struct ImportFixture : ::testing::Test {
    // Declared before the library, so the folder exists when the library opens in it and outlives
    // the fixture's hold on it.
    TempDir dir;
    std::shared_ptr<Library> library = std::make_shared<Library>(dir.file("Bibliothek"));
    std::shared_ptr<ImportFollowUp> followUp = std::make_shared<ImportFollowUp>();

    ImportService service() { return ImportService(library, followUp); }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        // A file that cannot be opened reads as empty, just like an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString sha256(const QString& path) {
        return QString::fromLatin1(
            QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256).toHex());
    }
    static double changedAt(const QString& path) {
        // At 1e12 seconds the clock is ahead of ordinary file times, so none of them counts as
        // lying in the future.
        FakeClock farFuture(1e12);
        return ImportService::lastChange(path, farFuture).value();
    }
    // A one-page PDF with the text in its content, as a scanner without OCR would not write it.
    static QByteArray minimalPDF(const QByteArray& text) {
        // The text is inserted unescaped, so it must not contain backslashes or unbalanced
        // parentheses.
        const QByteArray stream = "BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET";
        // References follow list order from 1: 4 0 R is the stream, 5 0 R the font.
        return handWrittenPDF({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>",
            streamObject(stream),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        });
    }

    QString storedPath(const LibraryDocument& document) {
        return library->files().url(document.uuid, document.filename);
    }
    QByteArray storedBytes(const LibraryDocument& document) { return readAll(storedPath(document)); }
    // Document folders in the store (hidden entries included, so nothing slips through).
    int storedFolderCount() {
        // Counts entries two levels down: prefixes holding 2 and 0 entries give 2, and a missing
        // folder gives 0.
        int count = 0;
        const QDir root(library->rootURL() + "/Files");
        for (const QString& prefix : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            count += QDir(root.filePath(prefix))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                         .size();
        return count;
    }
    bool storeIsEmpty() { return storedFolderCount() == 0; }
    // A query without a value gives -1, distinct from an empty table's 0.
    qint64 documentCount() { return library->db().scalarInt("SELECT COUNT(*) FROM documents").value_or(-1); }
};

}  // namespace tessora::test
