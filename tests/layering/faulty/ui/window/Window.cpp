/*
 * One free function passes a beep request on to Qt's application class.
 */
#include <QMainWindow>
#include "app/Application.h"
#include "model/AppState.h"
#include "ui/detail/DetailView.h"
void beep() { QApplication::beep(); }
