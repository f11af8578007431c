#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <utility>
#include <vector>

// The symbol names the views use ("folder", "doc.text", "tray.and.arrow.down", …) and the freedesktop
// icon each one shows, taken from the icon theme. GUI thread only.
namespace tessora::Symbols {

// Every symbol with its freedesktop icon name, in the order of the symbol names.
const std::vector<std::pair<QString, QString>>& table();

// The freedesktop icon name of a symbol; empty for a symbol not in the table.
QString themeName(const QString& symbol);

// The symbol's icon from the current icon theme, else from Breeze; a null icon for a symbol not in the
// table (or when no theme has it).
QIcon icon(const QString& symbol);

// The symbol drawn at a size in device-independent pixels in one colour, for the symbols the views show
// in a text colour; a null pixmap when the symbol has no icon. A filled symbol (its name ends in ".fill")
// whose theme icon is a coloured emblem with a white mark shows that mark cut out.
QPixmap tinted(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio = 1.0);

// Makes every symbol show on a machine without a desktop icon theme: adds the system icon folders to
// the theme search paths, makes Breeze (Breeze Dark on a dark palette) the fallback theme, and the
// theme itself where the platform names none or only "hicolor", and adds its icon folders to the
// fallback search paths, which serve icons that the desktop's own theme lacks. Called once at start-up,
// after the QApplication exists and its palette is set; calling it again adds nothing twice.
void installIconTheme();

}  // namespace tessora::Symbols
