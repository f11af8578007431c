#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "storage/DocumentRecords.h"

namespace tessora {

// What the inspector's fields hold while the user edits a document: name, tags, comment, sender, type
// and date, with the checks that tell which of them differ from what is stored. A save writes these
// values; reloading the document leaves the copies the user has changed alone so typing is never lost,
// and the others follow the stored values (follow()), so that no save writes back a value the user
// never chose over one stored meanwhile; sync() replaces them all. Texts are compared in Unicode normal form as typed, without trimming; dates as exact instants in
// seconds since 1970. A plain value; any thread.
struct FieldCopies {
    QString name;
    QString tagsText;  // the tags as one text, joined by ", "
    QString comment;
    QString correspondent;
    QString documentType;
    // The instant the date picker stands for; the picker shows and edits only its local day.
    double docDate = 0;
    bool hasDocDate = false;

    // Empty copies with the date at `now` (seconds since 1970), as before the first sync.
    static FieldCopies initial(double now);
    // The current time in seconds since 1970, as the copies and the rows' modification times count it.
    static double now();

    // Every copy from the document: its date, else its time of addition for the picker.
    void sync(const LibraryDocument& document);
    // A fresh value of the same document: each copy that still equals what `before` stored (the user has
    // not changed it) becomes the value `after` stores; a changed copy stays. Tags and date count as one
    // copy each (the date with whether there is one).
    void follow(const LibraryDocument& before, const LibraryDocument& after);

    // The name differs and is not empty once blanks and tabs are trimmed: "Namen speichern" shows.
    bool nameCanBeSaved(const LibraryDocument& document) const;
    bool tagsChanged(const LibraryDocument& document) const;
    bool commentChanged(const LibraryDocument& document) const;
    // Sender, type or chosen date differ; a missing date equals only a missing date.
    bool metadataChanged(const LibraryDocument& document) const;

    // The chosen date: docDate while hasDocDate, else none.
    std::optional<double> chosenDate() const;
    // The local day the picker shows.
    QDate day() const;
    // Moves docDate to another local day and keeps its time of day; choosing the synced day again gives
    // back exactly the synced instant.
    void chooseDay(const QDate& day);

    // The stored tags as the tag copy shows them.
    static QString joinedTags(const QStringList& tags);
    // The tags typed as one text: split at commas, blanks and tabs trimmed from each (line breaks stay),
    // empty entries dropped; order and repetitions as typed.
    static QStringList parsedTags(const QString& tagsText);
    // The text without blanks and tabs at both ends.
    static QString trimmedOfBlanks(const QString& text);

private:
    // The instant sync() gave docDate: days are counted from it, so its time of day stays exact.
    double syncedDate_ = 0;
};

}  // namespace tessora
