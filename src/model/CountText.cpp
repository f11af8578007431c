#include "model/CountText.h"

namespace tessora {

QString documentCount(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Dokument") : QStringLiteral(" Dokumente"));
}

QString fileCount(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"));
}

}  // namespace tessora
