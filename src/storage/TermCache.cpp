/*
 * Answers term lookups from two maps, one for ids whose rows are permanent and one for ids learnt
 * in a transaction that is still open. An insert is visible to find() at once and asks the
 * database, once per transaction, to be told its end. Only then are the waiting ids moved over or
 * dropped.
 */
#include "storage/TermCache.h"

#include <limits>

#include "storage/Database.h"
#include "storage/LibraryError.h"
#include "storage/TermFeatures.h"

namespace tessora {

std::optional<qint32> termIDFromStored(qint64 stored) {
    if (stored < std::numeric_limits<qint32>::min() || stored > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(stored);
}

qint32 memoryTermID(qint64 stored) {
    if (auto id = termIDFromStored(stored)) return *id;
    throw LibraryError::database(
        QStringLiteral("Begriffsnummer %1 liegt außerhalb des gültigen Bereichs").arg(stored));
}

void TermCache::load(Database& db) {
    struct Row {
        qint64 id;
        QString term;
    };
    const auto rows =
        db.query(QStringLiteral("SELECT id, term FROM terms"), {}, [](const SQLiteStatement& s) {
            return Row{s.columnInt(0), s.columnText(1)};
        });
    committed_.clear();
    pending_.clear();
    committed_.reserve(qsizetype(rows.size()));
    for (const Row& row : rows)
        if (auto id = termIDFromStored(row.id)) committed_.insert(row.term, *id);
}

std::optional<qint32> TermCache::find(const QString& term) const {
    if (auto it = committed_.constFind(term); it != committed_.cend()) return *it;
    if (auto it = pending_.constFind(term); it != pending_.cend()) return *it;
    return std::nullopt;
}

void TermCache::insert(Database& db, const QString& term, qint32 id) {
    pending_.insert(term, id);
    if (waitingForEnd_) return;
    // Set before the call below, because outside a transaction the callback runs inside that call
    // and clears the flag. Set afterwards, it would stay true and no later insert would ask again.
    waitingForEnd_ = true;
    // Outside a transaction the row is already committed and this runs at once.
    db.afterTransaction([this](bool committed) { transactionEnded(committed); });
}

void TermCache::transactionEnded(bool committed) {
    waitingForEnd_ = false;
    if (committed)
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
            committed_.insert(it.key(), it.value());
    pending_.clear();
}

}  // namespace tessora
