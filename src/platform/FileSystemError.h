#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// A failed file-system call: the German sentence of what could not be done, with its reason, and the
// errno value it came from (0 when none applies).
class FileSystemError : public UserError {
public:
    FileSystemError(const QString& sentence, int code);

    int code() const noexcept { return code_; }

    // The reason for an errno value as the sentences give it, in German words: the one translation of
    // system errors wherever a reason is shown. A value the program does not expect is named by its
    // number, never by the system's text (English where no German catalogue is installed).
    static QString reason(int code);

    // "Der Ordner „<path>“ konnte nicht angelegt werden (<reason>)."
    static FileSystemError folderNotCreated(const QString& path, int code);
    // A folder that cannot be made because a symbolic link has its name: "Der Ordner „<path>“ konnte
    // nicht angelegt werden: " what stands there as paths::inPlaceOfFolder() tells it, and what to do
    // (bring back the link's target, or remove the link or let it point to a folder), with EEXIST.
    static FileSystemError linkInPlaceOfFolder(const QString& path);
    // "Der Ordner „<path>“ konnte nicht gelesen werden (<reason>)."
    static FileSystemError folderNotRead(const QString& path, int code);
    // "„<path>“ konnte nicht kopiert werden (<reason>)."
    static FileSystemError notCopied(const QString& path, int code);
    // "Die Datei „<path>“ konnte nicht geschrieben werden (<reason>)."
    static FileSystemError notWritten(const QString& path, int code);
    // A copy out of the library (`what`, e.g. "die Sicherung") that did not fit where the user put it:
    // "Am Ziel „<folder>“ ist nicht genügend freier Speicherplatz für <what>. Bitte …", with ENOSPC.
    static FileSystemError targetFull(const QString& folder, const QString& what);
    // Whether the error is that of a full disk or quota.
    bool isDiskFull() const noexcept;
    // The failure to make `target` told as what it is when the file system there refused its name:
    // the failure's sentence, then ": Das Dateisystem am Ziel erlaubt den Namen „<name>“ nicht, weil
    // <portableNames::refusal>." and `advice`, with the failure's code. The failure unchanged when
    // its name does not explain it: a name every common file system takes, a code that is none of
    // theirs for a refused name (ENOENT, EINVAL, EILSEQ, ENAMETOOLONG), or ENOENT for a missing folder.
    static FileSystemError refusedName(const FileSystemError& failure, const QString& target,
                                       const QString& advice);

private:
    struct WholeText {};
    FileSystemError(const QString& text, int code, WholeText);

    QString sentence_;  // without its reason; empty for a text given whole
    int code_;
};

}  // namespace tessora
