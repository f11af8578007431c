#pragma once

#include <QKeySequence>
#include <QString>

namespace tessora {

// A shortcut as the menus show it: the platform's native text in the language of the loaded Qt
// catalogue ("Strg+Umschalt+O"). Everything else that names a shortcut (the help, tooltips, banners)
// writes it with this, so it reads as in the menu. The empty text for no shortcut.
QString shortcutText(const QKeySequence& keys);

}  // namespace tessora
