/*
 * Writes a document's id into drag data and reads it back under strict checks. parse() undoes
 * text(); mimeData() uses the one, documentID() the other once the drag's source has been checked.
 * droppedFiles() asks documentID() first, so a drag counts either as a document or as files.
 */
#include "ui/window/DocumentDrag.h"

#include <QUrl>
#include <QWidget>

#include "platform/Paths.h"

namespace tessora::DocumentDrag {

namespace {

const QString prefix = QStringLiteral("tessora-doc:");

}  // namespace

QString text(qint64 documentID) { return prefix + QString::number(documentID); }

std::optional<qint64> parse(const QString& text) {
    if (!text.startsWith(prefix)) return std::nullopt;
    const QStringView rest = QStringView(text).mid(prefix.size());
    // The sign is skipped for the digit test only; toLongLong() still gets it with rest. "-7"
    // gives -7, "+" alone fails as empty, and 9223372036854775808 passes the digit test but
    // overflows, so ok is false.
    const QStringView digits =
        rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-')) ? rest.mid(1) : rest;
    if (digits.isEmpty()) return std::nullopt;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qint64 id = rest.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return id;
}

QMimeData* mimeData(qint64 documentID, const std::optional<QString>& storedFile) {
    auto* data = new QMimeData;
    if (storedFile) data->setUrls({QUrl::fromLocalFile(*storedFile)});
    data->setText(text(documentID));
    return data;
}

bool fromThisApplication(const QObject* source) { return qobject_cast<const QWidget*>(source) != nullptr; }

std::optional<qint64> documentID(const QMimeData* data, const QObject* source) {
    if (!data || !data->hasText() || !fromThisApplication(source)) return std::nullopt;
    return parse(data->text());
}

std::optional<qint64> documentID(const QDropEvent& event) {
    return documentID(event.mimeData(), event.source());
}

QStringList droppedFiles(const QMimeData* data, const QObject* source) {
    QStringList files;
    // A document drag can carry its stored file's URL too; without this test that file would be
    // offered as a new one.
    if (!data || documentID(data, source)) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << paths::localFile(url);
    return files;
}

}  // namespace tessora::DocumentDrag
