#pragma once

#include <QLoggingCategory>

namespace tessora {

// The program's categories in Qt's message log. Where a library or a helper program gives its own
// account of a failure (SQLite's result and message, a script's last line, the desktop's answer), the
// user reads what it means in German words and the account itself goes here, for whoever looks into
// the failure. Any thread.
Q_DECLARE_LOGGING_CATEGORY(databaseLog)  // "tessora.database": the library's database
Q_DECLARE_LOGGING_CATEGORY(scriptLog)    // "tessora.script": the scripts that read other programs' data
Q_DECLARE_LOGGING_CATEGORY(desktopLog)   // "tessora.desktop": the file manager and other programs

}  // namespace tessora
