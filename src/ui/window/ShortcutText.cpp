/*
 * Leaves the wording to Qt, using NativeText rather than the portable form.
 */
#include "ui/window/ShortcutText.h"

namespace tessora {

QString shortcutText(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }

}  // namespace tessora
