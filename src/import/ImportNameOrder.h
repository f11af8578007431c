#pragma once

#include <QCollator>
#include <QLocale>

namespace tessora {

// The order a file manager shows names in: German, numbers by value ("Scan 2" before "Scan 10"),
// letter case ignored. One collator per thread, since a QCollator must not be shared across threads.
inline const QCollator& fileNameOrder() {
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::German, QLocale::Germany));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

}  // namespace tessora
