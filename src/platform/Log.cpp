/*
 * Defines the logging categories that the header declares, one per area.
 */
#include "platform/Log.h"

namespace tessora {

Q_LOGGING_CATEGORY(databaseLog, "tessora.database")
Q_LOGGING_CATEGORY(scriptLog, "tessora.script")
Q_LOGGING_CATEGORY(desktopLog, "tessora.desktop")

}  // namespace tessora
