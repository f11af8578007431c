#pragma once

#include <QString>

namespace tessora {

// The counts that the model's toasts, alerts and titles name: "1 Dokument", "2 Dokumente"; "1 Datei",
// "2 Dateien".
QString documentCount(qint64 count);
QString fileCount(qint64 count);

}  // namespace tessora
