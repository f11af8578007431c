#include "ui/settings/PathField.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPalette>

#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// QLineEdit keeps this much room on each side of its text, plus one pixel for the cursor.
constexpr int innerMargins = 2 * 2 + 1;
// Narrower than this the shortened path says nothing any more.
constexpr int leastWidth = 60;

}  // namespace

PathField::PathField(const QFont& font, QWidget* parent) : QLineEdit(parent) {
    setFont(font);
    setReadOnly(true);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field lies on its row's background like a label.
    setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

void PathField::setPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    showPath();
    updateGeometry();
}

QSize PathField::sizeHint() const {
    const QSize base = QLineEdit::sizeHint();
    return {TextStyle::lineWidth(font(), path_) + innerMargins, base.height()};
}

QSize PathField::minimumSizeHint() const { return {leastWidth, QLineEdit::minimumSizeHint().height()}; }

void PathField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    showPath();
}

void PathField::focusInEvent(QFocusEvent* event) {
    setText(path_);
    QLineEdit::focusInEvent(event);
}

void PathField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    showPath();
}

void PathField::showPath() {
    if (hasFocus()) {
        if (text() != path_) setText(path_);
        return;
    }
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, qMax(0, width() - innerMargins)));
    setCursorPosition(0);
}

}  // namespace tessora
