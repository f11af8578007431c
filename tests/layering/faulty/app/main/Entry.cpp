/*
 * Enters Qt's event loop and hands its exit code back to the caller; a QApplication has to exist
 * by then.
 */
#include <QMainWindow>
#include "app/main/Entry.h"
#include "app/TessoraCommands.h"
#include "ui/help/HelpView.h"
#include "ui/settings/SettingsView.h"
#include "ui/detail/DetailView.h"
#include "ui/window/ContentView.h"
int run() { return QApplication::exec(); }
