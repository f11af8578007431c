#pragma once

#include <QDateTime>
#include <QString>

namespace tessora {

// The name of a new folder of a backup, a restored copy or an export: `prefix` followed by the moment as
// German short date and short time, with every "/" and then every ":" replaced by "-", so that the text
// is one file name ("tessora-Export-05.03.24 14-07"). Its resolution is one minute, so a second folder
// of the same kind in the same place within that minute finds the name taken. Any thread.
QString datedFolderName(const QString& prefix, const QDateTime& moment);

}  // namespace tessora
