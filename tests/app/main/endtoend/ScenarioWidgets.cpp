#include "app/main/endtoend/ScenarioWidgets.h"

#include <QLabel>
#include <QTest>

#include "app/main/endtoend/ScriptedScenario.h"
#include "ui/detail/DetailView.h"
#include "ui/detail/DocumentDetailView.h"
#include "ui/window/LibraryWindow.h"
#include "ui/window/StatusOverlay.h"
#include "ui/window/ToastView.h"

namespace tessora::ScenarioWidgets {

QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); }

void click(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

void type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(character));
            continue;
        }
        const QChar upper = character.toUpper();
        const auto key = upper.unicode() < 0x100 ? Qt::Key(upper.unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(character), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(character), Qt::NoModifier);
    }
}

QString shownToast(const ScriptedScenario& s) {
    LibraryWindow* library = s.libraryWindow();
    ToastView* toast = library ? library->overlay()->toastView() : nullptr;
    const auto* message = toast && toast->isVisible() ? shown<QLabel>(toast, "toastMessage") : nullptr;
    return message ? oneLine(message->text()) : QString();
}

DocumentDetailView* shownPane(const ScriptedScenario& s) {
    LibraryWindow* library = s.libraryWindow();
    auto* detail = library ? qobject_cast<DetailView*>(library->detailColumn()) : nullptr;
    DocumentDetailView* pane = detail ? detail->documentPane() : nullptr;
    return pane && pane->isVisible() ? pane : nullptr;
}

}  // namespace tessora::ScenarioWidgets
