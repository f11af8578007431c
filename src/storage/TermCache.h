#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace tessora {

class Database;

// The library's map from term text to the id of its row in `terms`. Ids learnt inside a transaction
// stay pending until the outermost transaction has ended: a commit makes them permanent, a rollback
// drops them, since their rows are gone and SQLite hands the same ids to other terms later.
// Used only on the database's queue (opening, transaction bodies), so it needs no lock of its own.
class TermCache {
public:
    // Replaces the contents with every row of `terms`; rows whose id does not fit are left out (a
    // lookup of such a term then fails instead of answering a wrong id).
    void load(Database& db);
    std::optional<qint32> find(const QString& term) const;
    // Records an id whose row the current transaction has found or inserted.
    void insert(Database& db, const QString& term, qint32 id);
    // The number of permanent entries.
    qsizetype size() const { return committed_.size(); }

private:
    void transactionEnded(bool committed);

    QHash<QString, qint32> committed_;
    QHash<QString, qint32> pending_;
    bool waitingForEnd_ = false;
};

}  // namespace tessora
