#pragma once

#include <QString>

// Every formatter writes with the program's locale, the default locale (German, or the system's own
// German variant; see platform/ProgramLocale.h). The examples are those of German (Germany).

namespace tessora::Formatting {

// A count with the locale's digit grouping: 3550 -> "3.550".
QString count(qint64 value);
// File size in decimal units (1 KB = 1000 bytes), bytes to GB, with the locale's decimal comma and
// digit grouping: "12 Byte", "345 KB", "1,5 MB", "5.000 GB".
QString fileSize(qint64 bytes);
// Local date "dd.MM.yyyy" of seconds since 1970.
QString date(double secondsSince1970);
// Local date and time "dd.MM.yyyy, HH:mm" of seconds since 1970.
QString dateTime(double secondsSince1970);
// A fraction as a whole percentage, halves away from zero, joined to its "%" by a no-break space so
// that a line never breaks between them: 0.756 -> "76 %", 0.125 -> "13 %".
QString percent(double fraction);
// The same for assistive technologies: 0.125 -> "13 Prozent".
QString spokenPercent(double fraction);

}  // namespace tessora::Formatting
