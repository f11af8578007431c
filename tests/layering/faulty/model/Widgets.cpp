/*
 * Two free functions pass on to Qt: one beeps, the other asks the event loop to end.
 */
#include <QString>
#include <QWidget>
#include <QtWidgets/QDialog>
#include "ocr/OCRService.h"
void beep() { QApplication::beep(); }
void quit() { QCoreApplication::quit(); }
