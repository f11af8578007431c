#pragma once

#include <QString>

namespace tessora::Formatting {

// File size in decimal units (1 KB = 1000 bytes), bytes to GB, German decimal comma:
// "12 Byte", "345 KB", "1,5 MB", "5.000 GB".
QString fileSize(qint64 bytes);
// Local date "dd.MM.yyyy" of seconds since 1970.
QString date(double secondsSince1970);
// Local date and time "dd.MM.yyyy, HH:mm" of seconds since 1970.
QString dateTime(double secondsSince1970);
// A fraction as a whole percentage, halves away from zero: 0.756 -> "76 %", 0.125 -> "13 %".
QString percent(double fraction);
// The same for assistive technologies: 0.125 -> "13 Prozent".
QString spokenPercent(double fraction);

}  // namespace tessora::Formatting
