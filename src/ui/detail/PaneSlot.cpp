/*
 * Lays out an optional divider and one content widget, and works out from a few flags whether the
 * place is visible. The setters store their value and leave the outcome to updateShown(), which
 * weighs being wanted, having content, keeping room and being held blank.
 */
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
        // Index 1 gives line, content, stretch; the default 0 puts the content before a line
        // below.
        contentIndex_ = 1;
    }
    if (divider == Divider::below) layout_->addWidget(new PaneDivider(Qt::Horizontal, this));
    // An empty place that keeps its room leaves it blank after its divider.
    layout_->addStretch(0);
    updateShown();
}

void PaneSlot::setContent(QWidget* content) {
    // Without this, passing the current widget again would delete it and then insert it.
    if (content == content_) return;
    delete content_;
    content_ = content;
    if (content) layout_->insertWidget(contentIndex_, content, 1);
    updateShown();
}

void PaneSlot::setWanted(bool wanted) {
    // Must come before updateShown(), while shown_ still tells whether the place was visible until
    // now.
    if (!wanted && shown_ && holdsRoom_) held_ = true;
    wanted_ = wanted;
    updateShown();
}

void PaneSlot::setKeepsRoom(bool keepsRoom) {
    keepsRoom_ = keepsRoom;
    updateShown();
}

void PaneSlot::setHoldsRoom(bool holdsRoom) {
    // A held content is hidden, and updateShown() leaves its visibility alone once holdsRoom_ is
    // false, so it is shown again here.
    if (!holdsRoom && content_) content_->show();
    holdsRoom_ = holdsRoom;
    releaseRoom();
}

void PaneSlot::releaseRoom() {
    held_ = false;
    updateShown();
}

void PaneSlot::updateShown() {
    // With holdsRoom_ set, a shown banner that stops being wanted gets shown_ false and held_
    // true: the content hides but the place stays, until releaseRoom() hides it or it is wanted
    // again.
    shown_ = wanted_ && (content_ || keepsRoom_);
    if (shown_) held_ = false;
    if (holdsRoom_ && content_) {
        // Hidden, the content still gives the place its size.
        QSizePolicy policy = content_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        content_->setSizePolicy(policy);
        content_->setVisible(!held_);
    }
    setVisible(shown_ || held_);
}

}  // namespace tessora
