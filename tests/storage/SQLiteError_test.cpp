// What the user reads of a failed database operation: German words for each of SQLite's results,
// SQLite's own account kept apart for whoever looks into it.
#include "storage/SQLiteError.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>

#include "support/Printers.h"

using namespace tessora;

namespace {

using Kind = SQLiteError::Kind;

}  // namespace

// The result codes the database layer can meet (primary and some extended ones), each with the kind
// whose words tell it; no text shows SQLite's English or its numbers as the reason.
TEST(SQLiteErrorTest, EveryResultTheProgramCanMeetIsToldInGerman) {
    const struct {
        int code;
        int systemError;
        const char* context;
        Kind kind;
    } cases[] = {
        {SQLITE_ERROR, 0, "SELECT x FROM documents", Kind::other},
        {SQLITE_INTERNAL, 0, "step", Kind::other},
        {SQLITE_PERM, 0, "step", Kind::readOnly},
        {SQLITE_ABORT, 0, "step", Kind::interrupted},
        {SQLITE_BUSY, 0, "step", Kind::locked},
        {SQLITE_LOCKED, 0, "step", Kind::locked},
        {SQLITE_NOMEM, 0, "step", Kind::outOfMemory},
        {SQLITE_READONLY, 0, "step", Kind::readOnly},
        {SQLITE_INTERRUPT, 0, "step", Kind::interrupted},
        {SQLITE_IOERR, EIO, "step", Kind::ioError},
        {SQLITE_IOERR_SHORT_READ, 0, "step", Kind::ioError},
        {SQLITE_IOERR_WRITE, ENOSPC, "step", Kind::diskFull},
        {SQLITE_CORRUPT, 0, "step", Kind::corrupt},
        {SQLITE_FULL, 0, "step", Kind::diskFull},
        {SQLITE_CANTOPEN, EISDIR, "open", Kind::notAFile},
        {SQLITE_CANTOPEN, ENOENT, "open", Kind::notAFile},
        {SQLITE_CANTOPEN, EACCES, "open", Kind::readOnly},
        {SQLITE_CANTOPEN, 0, "open", Kind::cannotOpen},
        {SQLITE_CANTOPEN, EMFILE, "open", Kind::cannotOpen},
        {SQLITE_PROTOCOL, 0, "step", Kind::other},
        {SQLITE_SCHEMA, 0, "step", Kind::other},
        {SQLITE_TOOBIG, 0, "bind", Kind::tooBig},
        {SQLITE_CONSTRAINT_UNIQUE, 0, "step", Kind::constraint},
        {SQLITE_MISMATCH, 0, "step", Kind::other},
        {SQLITE_MISUSE, 0, "closed", Kind::closed},
        {SQLITE_MISUSE, 0, "step", Kind::other},
        {SQLITE_RANGE, 0, "bind", Kind::other},
        {SQLITE_NOTADB, 0, "step", Kind::notADatabase},
        {26, 0, "application_id", Kind::otherProgram},
        {26, 0, "user_version", Kind::newerVersion},
        {11, 0, "quick_check", Kind::corrupt},
        {8, 0, "readonly", Kind::readOnly},
    };
    for (const auto& c : cases) {
        const QString english = QString::fromUtf8(sqlite3_errstr(c.code));
        SCOPED_TRACE(QStringLiteral("%1 (%2) %3").arg(c.code).arg(english).arg(c.systemError).toStdString());
        const SQLiteError error(c.code, english, c.context, c.systemError);
        EXPECT_EQ(error.kind(), c.kind);
        const QString text = error.errorDescription();
        EXPECT_FALSE(text.contains("SQLite")) << text.toStdString();
        EXPECT_FALSE(text.contains(english, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.endsWith('.')) << text.toStdString();
        EXPECT_EQ(error.detail(),
                  QStringLiteral("SQLite-Fehler %1 bei %2: %3").arg(c.code).arg(c.context, english));
        // A kind of its own has words of its own: only the unexpected are told by their number.
        EXPECT_EQ(text.contains(QStringLiteral("(Nummer %1)").arg(c.code)), c.kind == Kind::other)
            << text.toStdString();
    }
}

TEST(SQLiteErrorTest, AFullDiskAndAFailingDiskSayWhatHappenedAndWhatToDo) {
    EXPECT_EQ(
        SQLiteError(SQLITE_FULL, "database or disk is full", "step").errorDescription(),
        "Nicht genügend freier Speicherplatz: Der Datenträger der Bibliothek ist voll. Bitte geben Sie dort "
        "Speicherplatz frei und versuchen Sie es erneut.");
    EXPECT_EQ(
        SQLiteError(SQLITE_IOERR_READ, "disk I/O error", "step", EIO).errorDescription(),
        "Die Datenbank der Bibliothek konnte wegen eines Fehlers des Datenträgers nicht gelesen oder "
        "geschrieben werden (Der Datenträger meldet einen Lese- oder Schreibfehler). Bitte prüfen Sie, ob "
        "der Datenträger verbunden ist und fehlerfrei arbeitet.");
    EXPECT_EQ(SQLiteError::closed().errorDescription(), "Die Bibliothek ist nicht mehr geöffnet.");
}
