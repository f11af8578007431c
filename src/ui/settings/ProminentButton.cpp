/*
 * Copies the palette's highlight colours into the button roles at construction and again after
 * each palette change.
 */
#include "ui/settings/ProminentButton.h"

#include <QEvent>

namespace tessora {

ProminentButton::ProminentButton(QWidget* parent) : QPushButton(parent) {
    setDefault(true);
    applyAccent();
}

void ProminentButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyAccent();
}

void ProminentButton::applyAccent() {
    QPalette accented = palette();
    // The disabled group is left out on purpose, so its button colours stay as the palette gives
    // them.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        accented.setColor(group, QPalette::Button, accented.color(group, QPalette::Highlight));
        accented.setColor(group, QPalette::ButtonText, accented.color(group, QPalette::HighlightedText));
    }
    // Setting an equal palette again would only come back here.
    if (accented != palette()) setPalette(accented);
}

}  // namespace tessora
