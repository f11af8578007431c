#include "ui/window/ProminentButton.h"

#include <QEvent>

#include "ui/window/Color.h"

namespace tessora {

ProminentButton::ProminentButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    applyAccent();
}

void ProminentButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyAccent();
}

void ProminentButton::applyAccent() {
    const QColor fill = Color::accent(palette());
    const QColor text = palette().color(QPalette::HighlightedText);
    // Only the enabled groups: a disabled button keeps the palette's disabled colours. Writing the
    // palette again signals a palette change, so the loop ends where nothing differs.
    QPalette adjusted = palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const auto& [role, colour] :
             {std::pair{QPalette::Button, fill}, std::pair{QPalette::ButtonText, text}}) {
            if (adjusted.color(group, role) == colour) continue;
            adjusted.setColor(group, role, colour);
            changed = true;
        }
    }
    if (changed) setPalette(adjusted);
}

}  // namespace tessora
