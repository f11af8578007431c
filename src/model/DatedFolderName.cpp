/*
 * Formats the moment by the default QLocale, whose setting therefore decides the date's form, then
 * replaces slashes and colons.
 */
#include "model/DatedFolderName.h"

#include <QLocale>

namespace tessora {

QString datedFolderName(const QString& prefix, const QDateTime& moment) {
    QString stamp = QLocale().toString(moment, QLocale::ShortFormat);
    stamp.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    return prefix + stamp;
}

}  // namespace tessora
