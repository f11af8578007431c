/*
 * Holds the edit copies of one document's fields and decides by comparison whether each was
 * changed. sync() fills them, follow() lets untouched ones move on with the stored document, and
 * the checks compare them with a document passed in. No "changed" flag is kept, so typing a value
 * back to the stored one makes it count as unchanged again. The date rests on two members set
 * together, the current instant and the synced one from which chooseDay() counts.
 */
#include "ui/detail/FieldCopies.h"

#include <QDateTime>
#include <chrono>
#include <cmath>

#include "platform/Unicode.h"

namespace tessora {

namespace {

// Blanks are the space separators and the tab; line breaks are not blanks.
bool isBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Rounds down also before 1970, where a plain cast would round up: -0.0005 s gives -1 ms, not 0.
qint64 milliseconds(double secondsSince1970) { return qint64(std::floor(secondsSince1970 * 1000.0)); }

}  // namespace

double FieldCopies::now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

FieldCopies FieldCopies::initial(double now) {
    FieldCopies copies;
    copies.docDate = copies.syncedDate_ = now;
    return copies;
}

void FieldCopies::sync(const LibraryDocument& document) {
    name = document.name;
    tagsText = joinedTags(document.tags);
    comment = document.comment;
    correspondent = document.correspondent;
    documentType = document.documentType;
    hasDocDate = document.docDate.has_value();
    docDate = syncedDate_ = document.docDate.value_or(document.addedAt);
}

void FieldCopies::follow(const LibraryDocument& before, const LibraryDocument& after) {
    const auto followText = [](QString& copy, const QString& stored, const QString& now) {
        // Canonical equality lets "u" with a combining diaeresis pass for a stored "ü", so such a
        // copy counts as untouched and takes the new value.
        if (unicode::canonicallyEqual(copy, stored)) copy = now;
    };
    followText(name, before.name, after.name);
    followText(tagsText, joinedTags(before.tags), joinedTags(after.tags));
    followText(comment, before.comment, after.comment);
    followText(correspondent, before.correspondent, after.correspondent);
    followText(documentType, before.documentType, after.documentType);
    // Without a chosen date on either side the picker's instant is reset too, to the time of
    // addition.
    if (chosenDate() == before.docDate) {
        hasDocDate = after.docDate.has_value();
        docDate = syncedDate_ = after.docDate.value_or(after.addedAt);
    }
}

bool FieldCopies::nameCanBeSaved(const LibraryDocument& document) const {
    return !unicode::canonicallyEqual(name, document.name) && !trimmedOfBlanks(name).isEmpty();
}

bool FieldCopies::tagsChanged(const LibraryDocument& document) const {
    return !unicode::canonicallyEqual(tagsText, joinedTags(document.tags));
}

bool FieldCopies::commentChanged(const LibraryDocument& document) const {
    return !unicode::canonicallyEqual(comment, document.comment);
}

bool FieldCopies::metadataChanged(const LibraryDocument& document) const {
    return !unicode::canonicallyEqual(correspondent, document.correspondent) ||
           !unicode::canonicallyEqual(documentType, document.documentType) ||
           chosenDate() != document.docDate;
}

std::optional<double> FieldCopies::chosenDate() const {
    if (!hasDocDate) return std::nullopt;
    return docDate;
}

QDate FieldCopies::day() const { return QDateTime::fromMSecsSinceEpoch(milliseconds(docDate)).date(); }

void FieldCopies::chooseDay(const QDate& day) {
    // Shifting the synced instant by whole milliseconds (days, plus any daylight-saving hour) keeps its
    // time of day exactly as stored, fractions of a second included.
    const qint64 synced = milliseconds(syncedDate_);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(synced);
    // Counting from the synced instant and not from docDate keeps repeated choices from adding up.
    // Synced on 10 January at 09:30, choosing 12 January gives a shift of 172,800,000 ms, so
    // docDate becomes syncedDate_ + 172,800 s.
    const QDateTime moved(day, local.time());
    // An invalid day leaves docDate as it was.
    if (!day.isValid() || !moved.isValid()) return;
    const qint64 shift = moved.toMSecsSinceEpoch() - synced;
    docDate = shift == 0 ? syncedDate_ : syncedDate_ + double(shift) / 1000.0;
}

QString FieldCopies::joinedTags(const QStringList& tags) { return tags.join(QStringLiteral(", ")); }

QStringList FieldCopies::parsedTags(const QString& tagsText) {
    QStringList tags;
    for (const QString& entry : tagsText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString tag = trimmedOfBlanks(entry);
        // Catches entries of blanks alone, which the split keeps: "a,, b , " gives "a" and "b".
        if (!tag.isEmpty()) tags << tag;
    }
    return tags;
}

QString FieldCopies::trimmedOfBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin))) ++begin;
    while (end > begin && isBlank(text.at(end - 1))) --end;
    // For a text of blanks alone begin has reached end, and the result is empty.
    return text.mid(begin, end - begin);
}

}  // namespace tessora
