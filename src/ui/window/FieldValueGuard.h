#pragma once

#include <QObject>

namespace tessora {

// Keeps the value of every number field, date field, slider and combo box of the application from
// changing under a click or a turn of the wheel that was not meant for it, from its making to its end:
//  - A press on a date field with a calendar anywhere but on the calendar's arrow never steps the date
//    (Qt takes the frame around the text for a step button): the keyboard comes to the field with the
//    part of the date nearest to the press selected, to be typed over. The arrow opens the calendar,
//    and the step buttons of the other fields step as ever.
//  - The wheel steps such a control only while it has the keyboard, and never gives it the keyboard;
//    over one without it, the wheel scrolls what holds the control (a settings page, the inspector).
// The application's main window makes one for the whole run. GUI thread only.
class FieldValueGuard : public QObject {
    Q_OBJECT

public:
    explicit FieldValueGuard(QObject* parent = nullptr);
    ~FieldValueGuard() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessora
