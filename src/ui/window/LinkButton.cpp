/*
 * Sets the link's look once and renews the title colour on each palette change, because the accent
 * is computed from the palette and would otherwise stay at its old value.
 */
#include "ui/window/LinkButton.h"

#include <QEvent>

#include "ui/window/PaletteColour.h"
#include "ui/window/Color.h"

namespace tessora {

LinkButton::LinkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    applyAccent();
}

void LinkButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyAccent();
}

void LinkButton::applyAccent() { setPaletteColour(*this, QPalette::ButtonText, Color::accent(palette())); }

}  // namespace tessora
