/*
 * Turns counts, byte sizes, times and fractions into display text. Numbers and dates go through a
 * default-constructed QLocale, so the default locale has to be set before the first call. The date
 * functions share one conversion to local time, and both percentage functions share one rounding,
 * so shown and spoken values agree.
 */
#include "storage/Formatting.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace tessora::Formatting {

namespace {
// A point in time in the local time zone, in the given format.
QString localTime(double secondsSince1970, const QString& format) {
    return QLocale().toString(
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSince1970 * 1000.0))).toLocalTime(),
        format);
}
}  // namespace

QString count(qint64 value) { return QLocale().toString(value); }

QString fileSize(qint64 bytes) {
    const QLocale locale;
    // Exact bytes up to 999; negative values also end here, whatever their size.
    if (bytes < 1000) return locale.toString(bytes) + QStringLiteral(" Byte");
    struct Unit {
        const char* name;
        double factor;
        int digits;
    };
    static const Unit units[] = {{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}};
    for (int i = 0; i < 3; ++i) {
        const Unit& u = units[i];
        const double scale = std::pow(10.0, u.digits);
        // Rounded before the unit is settled: 999600 bytes give 1000 KB, which moves on and
        // becomes "1 MB" instead of "1.000 KB". GB has no next unit, so large values stay there.
        const double value = std::round(double(bytes) / u.factor * scale) / scale;
        if (value >= 1000 && i < 2) continue;  // rounds up into the next unit
        QString number = locale.toString(value, 'f', u.digits);
        if (u.digits > 0) {
            // No padding zeros: "2 MB", "1,5 MB".
            const QString comma = locale.decimalPoint();
            while (number.endsWith('0') && number.contains(comma)) number.chop(1);
            // When every decimal was a zero the separator is left over: "2,0" has become "2," and
            // ends as "2".
            if (number.endsWith(comma)) number.chop(comma.size());
        }
        return number + ' ' + QLatin1String(u.name);
    }
    // The GB round always returns, so the loop never gets past it.
    return {};
}

QString date(double secondsSince1970) { return localTime(secondsSince1970, QStringLiteral("dd.MM.yyyy")); }

QString dateTime(double secondsSince1970) {
    return localTime(secondsSince1970, QStringLiteral("dd.MM.yyyy, HH:mm"));
}

namespace {
QString wholePercent(double fraction) { return QLocale().toString(qint64(std::llround(fraction * 100.0))); }
}  // namespace

QString percent(double fraction) { return wholePercent(fraction) + QStringLiteral("\u00A0%"); }

QString spokenPercent(double fraction) { return wholePercent(fraction) + QStringLiteral(" Prozent"); }

}  // namespace tessora::Formatting
