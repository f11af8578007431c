#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

// Every text of the program is German, so its numbers, dates and Qt's own texts (file dialogs, standard
// buttons, context menus of text fields, key names) are German too: in the system's own German variant
// when the system uses one (Austria, Switzerland, …), else as in Germany. Only the default locale is
// set: the system's locale (QLocale::system()) and the C library's stay as the system has them, for the
// libraries (Tesseract among them) that read and write numbers with the C library's. Where Qt itself
// writes with the system's locale (the size and date columns of its file dialogs), the program shows its
// own formatting instead.

namespace tessora::programlocale {

// The program's locale for a system locale: that one when its language is German, else German (Germany).
QLocale forSystem(const QLocale& system);

// Makes forSystem(QLocale::system()) the default locale of the process and installs the German
// catalogues of Qt's own texts (of the Qt modules the program uses) from `folder`, by default Qt's
// translations folder, into the application. A missing or unreadable catalogue is skipped: the program
// then shows Qt's English texts. Call once, after the application object exists and before any window
// or text is made. Returns the names of the catalogues it installed ("qtbase").
QStringList install(QCoreApplication& application, const QString& folder = {});

}  // namespace tessora::programlocale
