#include "ui/detail/PaneSlot.h"

#include <QBoxLayout>
#include <QPainter>

#include "ui/window/Color.h"

namespace tessora {

PaneDivider::PaneDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize PaneDivider::sizeHint() const { return {1, 1}; }

void PaneDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::withOpacity(palette().color(QPalette::WindowText), 0.16));
}

PaneSlot::PaneSlot(const QString& name, Divider divider, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    const bool column = divider == Divider::leading;
    layout_ = new QBoxLayout(column ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (column) {
        layout_->addWidget(new PaneDivider(Qt::Vertical, this));
        contentIndex_ = 1;
    }
    if (divider == Divider::below) layout_->addWidget(new PaneDivider(Qt::Horizontal, this));
    // An empty place that keeps its room leaves it blank after its divider.
    layout_->addStretch(0);
    updateShown();
}

void PaneSlot::setContent(QWidget* content) {
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (content) layout_->insertWidget(contentIndex_, content, 1);
    updateShown();
}

void PaneSlot::setWanted(bool wanted) {
    wanted_ = wanted;
    updateShown();
}

void PaneSlot::setKeepsRoom(bool keepsRoom) {
    keepsRoom_ = keepsRoom;
    updateShown();
}

void PaneSlot::updateShown() { setVisible(wanted_ && (content_ || keepsRoom_)); }

}  // namespace tessora
