/*
 * Checks the German texts that users see for failed system calls and exceptions. Single errno
 * values go through FileSystemError::reason and are compared with two texts they must not equal:
 * the numbered fallback and strerror's English. The later tests compare whole sentences literally,
 * first those built around a path and a reason, then those describe makes from an exception, so a
 * change of wording has to be made here too.
 */
#include "platform/FileSystemError.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

#include "support/Printers.h"

using namespace tessora;

namespace {

// strerror's text as it reads without a German system catalogue.
QString systemsEnglish(int code) {
    const char* before = std::setlocale(LC_MESSAGES, nullptr);
    // Copied before the next setlocale call, which may overwrite the string that the query
    // returned.
    const std::string kept = before ? before : "C";
    std::setlocale(LC_MESSAGES, "C");
    const QString text = QString::fromLocal8Bit(std::strerror(code));
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_MESSAGES, kept.c_str());
    return text;
}

}  // namespace

// Every errno value that the program's file calls can meet has its own German words; none is told in
// the system's English, and a value nobody expects is told by its number.
TEST(FileSystemErrorTest, EveryErrnoTheProgramCanMeetHasAGermanReason) {
    const int expected[] = {
        ENOSPC,   EDQUOT,    EACCES,    EPERM,        EROFS,    EEXIST,      ENOTEMPTY,    ENOENT,
        ENOTDIR,  EISDIR,    ELOOP,     ENAMETOOLONG, EIO,      EXDEV,       EBUSY,        ETXTBSY,
        EAGAIN,   EDEADLK,   ENOLCK,    EMFILE,       ENFILE,   ENOMEM,      EFBIG,        EOVERFLOW,
        EMLINK,   EINVAL,    ENOTSUP,   ENOSYS,       EINTR,    ENODEV,      ENXIO,        ESTALE,
        ENOTCONN, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH, ENETDOWN, ENETUNREACH, ECONNABORTED, ECONNRESET,
        EBADF,    EFAULT,    ESPIPE};
    const QString unexpected = FileSystemError::reason(4095);
    EXPECT_EQ(unexpected, "Unbekannter Systemfehler Nummer 4095");
    for (const int code : expected) {
        SCOPED_TRACE(systemsEnglish(code).toStdString());
        const QString reason = FileSystemError::reason(code);
        EXPECT_FALSE(reason.isEmpty());
        // The fallback sentence with this code's number in it: ENOSPC, 28 on Linux, must not give
        // "Unbekannter Systemfehler Nummer 28".
        EXPECT_NE(reason, FileSystemError::reason(4095).replace("4095", QString::number(code)));
        EXPECT_NE(reason, systemsEnglish(code));
        EXPECT_FALSE(reason.endsWith('.'));  // it stands in parentheses before the sentence's end
    }
    // Codes outside the list may get the numbered fallback, but not strerror's text either.
    for (int code = 1; code < 134; ++code) {
        SCOPED_TRACE(code);
        EXPECT_NE(FileSystemError::reason(code), systemsEnglish(code));
    }
}

TEST(FileSystemErrorTest, TheSentencesTellTheReasonInGerman) {
    EXPECT_EQ(FileSystemError::folderNotCreated("/daten/Bibliothek/Import", EEXIST).errorDescription(),
              "Der Ordner „/daten/Bibliothek/Import“ konnte nicht angelegt werden (An dieser Stelle liegt "
              "bereits eine Datei oder ein Ordner dieses Namens).");
    EXPECT_EQ(
        FileSystemError::notWritten("/daten/a.pdf", EIO).errorDescription(),
        "Die Datei „/daten/a.pdf“ konnte nicht geschrieben werden (Der Datenträger meldet einen Lese- oder "
        "Schreibfehler).");
    // With code 0 there is no reason to tell, so the parentheses go as well.
    EXPECT_EQ(FileSystemError::notCopied("/daten/a.pdf", 0).errorDescription(),
              "„/daten/a.pdf“ konnte nicht kopiert werden.");
}

// What the standard library throws reaches the user in German too, never in its own words.
TEST(FileSystemErrorTest, ErrorsOfTheStandardLibraryAreDescribedInGerman) {
    EXPECT_EQ(describe(std::bad_alloc()), "Nicht genügend Arbeitsspeicher.");
    EXPECT_EQ(describe(std::system_error(EAGAIN, std::generic_category(), "thread")),
              "Das System kann gerade keine weitere Arbeit beginnen. Bitte versuchen Sie es erneut.");
    // The errno value decides in either category, and the "open" given to the exception does not
    // show.
    EXPECT_EQ(describe(std::system_error(EROFS, std::system_category(), "open")),
              "Der Datenträger ist schreibgeschützt.");
    // Without an error code only a general sentence is left, and what() is dropped.
    EXPECT_EQ(describe(std::runtime_error("vector::_M_range_check")),
              "Ein unerwarteter interner Fehler ist aufgetreten.");
    // A FileSystemError keeps its own sentence, path and reason included.
    EXPECT_EQ(describe(FileSystemError::folderNotRead("/x", EACCES)),
              "Der Ordner „/x“ konnte nicht gelesen werden (Keine Berechtigung).");
}
