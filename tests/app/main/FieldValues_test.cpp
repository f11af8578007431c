// Clicks and the wheel on every number and date field, slider and combo box of every window: a click on a
// field's frame, and the wheel over a control that lacks the keyboard, change no value.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QWheelEvent>

#include "app/main/WindowWalk.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

// A control whose value the wheel can step.
bool takesAValue(const QWidget& widget) {
    return qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QSlider*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget);
}

QString valueOf(const QWidget& control) {
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(&control)) return box->text();
    if (const auto* slider = qobject_cast<const QSlider*>(&control)) return QString::number(slider->value());
    if (const auto* combo = qobject_cast<const QComboBox*>(&control))
        return QString::number(combo->currentIndex()) + " " + combo->currentText();
    return {};
}

// Where a click is meant to change the field's value, in its coordinates: its step buttons, or the
// calendar's arrow of a date field with a calendar.
QRegion stepButtons(const QAbstractSpinBox& box) {
    const QStyle* style = box.style();
    if (const auto* date = qobject_cast<const QDateTimeEdit*>(&box); date && date->calendarPopup()) {
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &box);
    }
    if (box.buttonSymbols() == QAbstractSpinBox::NoButtons) return {};
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.subControls = QStyle::SC_All;
    option.frame = box.hasFrame();
    option.buttonSymbols = box.buttonSymbols();
    return QRegion(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &box)) +
           QRegion(style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, &box));
}

// Points on the field's frame, its top and bottom two rows of pixels, along its width outside its step
// buttons.
QList<QPoint> framePoints(const QAbstractSpinBox& box) {
    const QRegion buttons = stepButtons(box);
    const int w = box.width(), h = box.height();
    QList<QPoint> points;
    for (const int y : {0, 1, h - 2, h - 1})
        for (const int x : {1, w / 4, w / 2, 3 * w / 4, w - 2})
            if (!buttons.contains(QPoint(x, y))) points << QPoint(x, y);
    return points;
}

// A click and a double click at the point, each to the widget that lies there (the field, or the text
// inside it).
void clickTwiceAt(QWidget& control, const QPoint& at) {
    QWidget* target = control.childAt(at);
    if (!target) target = &control;
    const QPoint there = target->mapFrom(&control, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, there);
    QTest::mouseDClick(target, Qt::LeftButton, {}, there);
}

// A notch of the wheel over the middle of the control.
void turnWheel(QWidget& control, int delta) {
    const QPointF middle = QRectF(control.rect()).center();
    QWheelEvent event(middle, control.mapToGlobal(middle), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&control, &event);
}

struct FieldValuesTest : WindowWalk {};

TEST_F(FieldValuesTest, AClickOnAFieldsFrameOrTheWheelOverAControlWithoutTheKeyboardChangesNoValue) {
    openLibraryWindow();
    QStringList walked;
    visitEveryWindow([&](QWidget& shown, const std::string& where) {
        SCOPED_TRACE(where);
        QList<QPointer<QWidget>> controls;
        for (QWidget* widget : shown.findChildren<QWidget*>())
            if (widget->window() == &shown && widget->isVisible() && widget->isEnabled() &&
                takesAValue(*widget))
                controls << widget;
        for (const QPointer<QWidget>& control : controls) {
            if (!control || !control->isVisible()) continue;
            const QString name = described(*control);
            SCOPED_TRACE(name.toStdString());
            for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(control);
            const QString value = valueOf(*control);
            if (auto* box = qobject_cast<QAbstractSpinBox*>(control.data())) {
                const QList<QPoint> points = framePoints(*box);
                EXPECT_GE(points.size(), 10);
                for (const QPoint& at : points) {
                    clickTwiceAt(*box, at);
                    EXPECT_EQ(valueOf(*box), value) << at.x() << "," << at.y();
                }
            }
            // The wheel never gives the control the keyboard, and steps nothing without it.
            EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
            control->clearFocus();
            for (const int delta : {120, -120}) {
                turnWheel(*control, delta);
                EXPECT_EQ(valueOf(*control), value) << delta;
            }
            walked << name;
        }
    });
    for (const char* reached : {"QDateEdit docDate", "QComboBox sortMenu", "QSlider autoFileThreshold",
                                "QSlider autoFileMargin", "QComboBox ocrLanguages"})
        EXPECT_TRUE(walked.contains(reached)) << reached << "\n" << walked.join('\n').toStdString();
}

}  // namespace
}  // namespace tessora::test
