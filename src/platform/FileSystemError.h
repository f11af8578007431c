#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// A failed file-system call: the German sentence of what could not be done, with the system's own
// reason, and the errno value it came from (0 when none applies).
class FileSystemError : public UserError {
public:
    FileSystemError(const QString& sentence, int code);

    int code() const noexcept { return code_; }

    // The reason for an errno value as the sentences give it: a full disk or quota and a missing right
    // in plain words, every other value in the system's own text.
    static QString reason(int code);

    // "Der Ordner „<path>“ konnte nicht angelegt werden (<reason>)."
    static FileSystemError folderNotCreated(const QString& path, int code);
    // "Der Ordner „<path>“ konnte nicht gelesen werden (<reason>)."
    static FileSystemError folderNotRead(const QString& path, int code);
    // "„<path>“ konnte nicht kopiert werden (<reason>)."
    static FileSystemError notCopied(const QString& path, int code);
    // "Die Datei „<path>“ konnte nicht geschrieben werden (<reason>)."
    static FileSystemError notWritten(const QString& path, int code);

private:
    int code_;
};

}  // namespace tessora
