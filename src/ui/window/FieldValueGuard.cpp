// The guard watches the whole application rather than each field, so that a field added anywhere, and
// the fields inside Qt's own widgets (the year of a calendar), are kept as well.
#include "ui/window/FieldValueGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace tessora {

namespace {

// A control whose value the wheel steps. (A scroll bar is a slider too, but the wheel is what it is for.)
bool stepsByWheel(const QObject* object) {
    return qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QSlider*>(object) ||
           qobject_cast<const QComboBox*>(object);
}

// Qt's spin boxes and combo boxes take the keyboard from the wheel, before any filter sees it.
void withoutWheelFocus(QWidget& control) {
    if (control.focusPolicy() == Qt::WheelFocus) control.setFocusPolicy(Qt::StrongFocus);
}

// Whether the point lies on the calendar's arrow of the date field, by the test Qt's date field makes
// of a press while it shows that arrow.
bool onCalendarArrow(const QDateTimeEdit& field, const QPoint& at) {
    QStyleOptionComboBox option;
    option.initFrom(&field);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return field.style()->hitTestComplexControl(QStyle::CC_ComboBox, &option, at, &field) ==
           QStyle::SC_ComboBoxArrow;
}

// The keyboard to the field, with the part of the date nearest to the point selected.
void takeKeyboardAt(QDateTimeEdit& field, const QPoint& at) {
    field.setFocus(Qt::MouseFocusReason);
    auto* text = field.findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!text) return;
    const QRect inside = text->geometry();
    const QPoint nearest(std::clamp(at.x(), inside.left(), inside.right()), inside.center().y());
    text->setCursorPosition(text->cursorPositionAt(text->mapFrom(&field, nearest)));
    field.setSelectedSection(field.currentSection());
}

}  // namespace

FieldValueGuard::FieldValueGuard(QObject* parent) : QObject(parent) {
    for (QWidget* widget : QApplication::allWidgets())
        if (stepsByWheel(widget)) withoutWheelFocus(*widget);
    qApp->installEventFilter(this);
}

FieldValueGuard::~FieldValueGuard() { qApp->removeEventFilter(this); }

bool FieldValueGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
            if (stepsByWheel(watched)) withoutWheelFocus(*static_cast<QWidget*>(watched));
            break;
        case QEvent::Wheel:
            if (stepsByWheel(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
                // Ignored, the wheel goes on to the widgets that hold the control.
                event->ignore();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* field = qobject_cast<QDateTimeEdit*>(watched);
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint at = press->position().toPoint();
            if (field && field->calendarPopup() && press->button() == Qt::LeftButton &&
                !onCalendarArrow(*field, at)) {
                takeKeyboardAt(*field, at);
                event->accept();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tessora
