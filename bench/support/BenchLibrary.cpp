// The generated library of the benchmarks: documents of real text in groups, with tags and features.
#include "BenchLibrary.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <map>

#include "BenchSupport.h"
#include "storage/Library.h"
#include "text/Tokenizer.h"

namespace tessora::bench {

namespace {

constexpr int variants = 4;  // text windows taken from each manual page
// A shorter page gives its whole text as the window.
constexpr qsizetype windowChars = 1500;

// One window of a page with its features already turned into term ids. Many documents share one of
// these, so the tokenizer runs once per window and not once per document.
struct Text {
    QString name;
    QString text;
    std::vector<std::pair<qint64, qint64>> features;  // term id, weight
};

// An empty file where the store keeps the document's file.
void touchStoredFile(const Library& library, const QString& uuid, const QString& filename) {
    const QString path = library.files().url(uuid, filename);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Without O_TRUNC a file that already exists keeps its content. A failure to create the file
    // is passed over silently.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

// Works in two stages: first the page windows, their features and the term ids are made in memory,
// then the rows are written from them. The ids are given out here and not by the database, so that
// rows can refer to each other before anything is inserted.
GeneratedLibrary generateLibrary(const QString& root, const LibraryShape& shape) {
    std::vector<ManPage> pages = manPages(2500);
    for (auto& page : manPages(500, "de")) pages.push_back(std::move(page));
    // Pages with very little text are dropped before the windows are cut, so the emptiness test
    // below also covers a system that has only such pages.
    pages.erase(std::remove_if(pages.begin(), pages.end(), [](const auto& p) { return p.text.size() < 400; }),
                pages.end());
    if (pages.empty()) {
        std::printf("no manual pages found\n");
        return {};
    }

    // The texts with their single-word features, and the words the queries are made of.
    std::vector<Text> texts;
    std::map<QString, qint64> termIDs;
    GeneratedLibrary generated;
    for (const auto& page : pages) {
        for (int v = 0; v < variants; ++v) {
            // The windows start at quarters of the span: a page of 7,500 characters has the span
            // 6,000 and windows at 0, 1,500, 3,000 and 4,500. Pages under 7,500 give overlapping
            // windows, and one of 1,500 or less has the span 1, so all four start at 0 and are
            // equal.
            const qsizetype span = std::max<qsizetype>(1, page.text.size() - windowChars);
            Text t{page.name, page.text.mid(span * v / variants, windowChars), {}};
            const FeatureMap map = Tokenizer::features(t.text, t.name);
            for (auto it = map.terms.cbegin(); it != map.terms.cend(); ++it) {
                if (it.key().startsWith("b:")) continue;
                // A new term gets the map's size plus one, a known term keeps its id, so the ids
                // run from 1 without gaps.
                const auto [at, inserted] = termIDs.try_emplace(it.key(), qint64(termIDs.size()) + 1);
                t.features.emplace_back(at->second, it.value());
            }
            // Only the first window gives query words, at most 40 tokens from each page. A word
            // found on several pages stays in the list several times, so frequent words are also
            // drawn more often.
            if (v == 0)
                for (const QString& w : Tokenizer::tokens(t.text, 40))
                    if (w.size() >= 4) generated.queryWords << w;
            texts.push_back(std::move(t));
        }
    }

    // Opened only after the check for pages, so a system without manual pages gets no empty
    // library in root.
    generated.library = std::make_shared<Library>(root);
    Library& library = *generated.library;
    Database& db = library.db();
    const double fillStart = now();
    // With 500 groups the first 50 are top-level. Group index 50 gets the parent 50 % 50 + 1 = 1,
    // index 51 the parent 2, and so on, which makes nine subgroups for each. Parents have the
    // lower indexes and so are inserted before their subgroups.
    const int topGroups = std::max(1, shape.groups / 10);
    qint64 featureRows = 0;
    std::vector<std::pair<QString, QString>> storedFiles;
    // One transaction around the whole fill spares a commit for each batch of rows.
    db.transaction([&] {
        std::vector<SQLParams> rows;
        for (int g = 0; g < shape.groups; ++g) {
            const bool top = g < topGroups;
            rows.push_back({g + 1, top ? SQLValue() : SQLValue(qint64(g % topGroups + 1)),
                            QStringLiteral("Gruppe %1").arg(g + 1), g, 1.7e9});
        }
        db.runMany("INSERT INTO folders(id, parent_id, name, sort_index, created_at) VALUES(?,?,?,?,?)",
                   rows);
        rows.clear();
        for (const auto& [term, id] : termIDs) rows.push_back({id, term});
        db.runMany("INSERT INTO terms(id, term) VALUES(?,?)", rows);
        rows.clear();
        for (int t = 1; t <= shape.tags; ++t) rows.push_back({t, QStringLiteral("Schlagwort %1").arg(t)});
        db.runMany("INSERT INTO tags(id, name) VALUES(?,?)", rows);

        std::vector<SQLParams> documents, tags, features;
        for (int i = 0; i < shape.documents; ++i) {
            // A learnable library gives document i the group i mod groups and a window of that group's
            // own page; any other takes the texts in turn, with the same groups.
            const size_t textIndex =
                shape.learnable
                    ? (size_t(i % shape.groups) * variants + size_t(i / shape.groups) % variants) %
                          texts.size()
                    : size_t(i) % texts.size();
            // In a learnable library with 500 groups, document 1003 belongs to group index 3 and
            // takes window 1003 / 500 % 4 = 2 of that page, so text 3 * 4 + 2 = 14. With fewer
            // pages than groups the index wraps round, and several groups then share a page.
            const Text& t = texts[textIndex];
            // The inbox is tested first and wins. With the defaults, indexes 0, 10, 20 go to the
            // inbox and 1, 21, 41 to the trash. inboxEvery is a divisor without a test and must
            // not be 0; trashEvery may be.
            const QString state = i % shape.inboxEvery == 0                           ? "inbox"
                                  : shape.trashEvery > 0 && i % shape.trashEvery == 1 ? "trash"
                                                                                      : "filed";
            // Only inbox documents are without a group; those in the trash keep theirs.
            const SQLValue folder = state == "inbox" ? SQLValue() : SQLValue(qint64(i % shape.groups + 1));
            const QString name = QStringLiteral("%1 %2").arg(t.name).arg(i);
            // Index 0 gets tag 1, index 5 tag 2, and with 20 tags index 100 starts again at tag 1;
            // 0 stands for no tag. The name built from it must match the one in the tags table, as
            // it is also stored in tags_text.
            const int tagID = shape.tags > 0 && i % 5 == 0 ? (i / 5) % shape.tags + 1 : 0;
            const QString tag = tagID > 0 ? QStringLiteral("Schlagwort %1").arg(tagID) : QString();
            const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            // The values follow the column order of the INSERT below. The hash is the index modulo
            // 97,000 as 64 hexadecimal digits, so in a library of 100,000 the last 3,000 documents
            // repeat the hashes of the first 3,000.
            documents.push_back({i + 1, uuid, name, name + ".pdf", "pdf", "application/pdf", 100000 + i,
                                 t.text, state, folder,
                                 QStringLiteral("%1").arg(i % 97000, 64, 16, QChar('0')), 1.7e9 + i,
                                 1.7e9 + i, tag, qint64(t.text.size()), qint64(t.features.size())});
            if (tagID > 0) tags.push_back({i + 1, tagID});
            if (state == "filed" || (shape.learnable && state == "inbox"))
                for (const auto& [term, tf] : t.features) features.push_back({i + 1, term, tf});
            if (shape.storedFiles) storedFiles.emplace_back(uuid, name + ".pdf");
        }
        db.runMany(
            "INSERT INTO documents(id, uuid, name, filename, ext, mime, size, text, state, folder_id, "
            "content_hash, added_at, modified_at, tags_text, char_count, token_count) "
            "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            documents);
        // Tags and features refer to document ids, so they follow the documents.
        db.runMany("INSERT INTO document_tags(document_id, tag_id) VALUES(?,?)", tags);
        featureRows += qint64(features.size());
        db.runMany("INSERT INTO features(document_id, term_id, tf) VALUES(?,?,?)", features);
    });
    // The files are made outside the transaction, which is not held open while up to one file per
    // document is created.
    for (const auto& [uuid, filename] : storedFiles) touchStoredFile(library, uuid, filename);
    // ANALYZE gives the query planner figures for the filled tables, and the checkpoint moves the
    // log into the database file, so that the first measured run does not pay for the fill.
    db.exec("ANALYZE;");
    db.checkpoint();
    std::printf(
        "library: %d documents from %zu manual page windows of %lld characters, %d groups, %d tags, "
        "%zu terms, %lld feature rows%s, filled in %.1f s\n",
        shape.documents, texts.size(), static_cast<long long>(windowChars), shape.groups, shape.tags,
        termIDs.size(), static_cast<long long>(featureRows), shape.storedFiles ? ", stored files" : "",
        now() - fillStart);
    return generated;
}

}  // namespace tessora::bench
