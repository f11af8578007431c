#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace tessora::test {

// The widget's descendant of that type with the object name; a missing one fails the test.
template <typename Widget = QWidget>
Widget& namedChild(const QWidget& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return *found;
}

// The texts of every label and button the widget shows (those hidden within it left out), labels first.
inline QStringList shownTexts(const QWidget& widget) {
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        if (label->isVisibleTo(&widget)) texts << label->text();
    for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&widget)) texts << button->text();
    return texts;
}

}  // namespace tessora::test
