#pragma once

#include <QString>
#include <QStringList>

namespace tessora {

// The counts that the model's toasts, alerts and titles name: "1 Dokument", "2 Dokumente"; "1 Datei",
// "2 Dateien".
QString documentCount(qint64 count);
QString fileCount(qint64 count);

// Documents an alert names: up to five quoted in `text` ("„A“, „B“, „C“, „D“, „E“ und 2 weitere (siehe
// Details)"), and, when there are more, every one in `details`, one a line (else empty).
struct NamedDocuments {
    QString text;
    QString details;
};
NamedDocuments namedDocuments(const QStringList& names);

}  // namespace tessora
