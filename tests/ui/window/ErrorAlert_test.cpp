#include "ui/window/ErrorAlert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "model/support/ModelFixture.h"
#include "support/Printers.h"

namespace tessora::test {
namespace {

struct ErrorAlertTest : ModelFixture {
    ~ErrorAlertTest() override {
        while (QMessageBox* alert = shownAlert()) answer(alert);
        EXPECT_FALSE(ErrorAlertPresenter::isPresenting());
    }

    // The alerts on screen.
    static std::vector<QMessageBox*> alerts() {
        std::vector<QMessageBox*> result;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* alert = qobject_cast<QMessageBox*>(widget); alert && alert->isVisible())
                result.push_back(alert);
        return result;
    }
    // The one alert on screen, after the queued calls have run; null when there is none.
    static QMessageBox* shownAlert() {
        QCoreApplication::processEvents();
        const std::vector<QMessageBox*> shown = alerts();
        EXPECT_LE(shown.size(), 1u);
        return shown.empty() ? nullptr : shown.front();
    }
    // Clicks the alert's one answer, "OK" (a details button beside it is no answer).
    static void answer(QMessageBox* alert) {
        QList<QAbstractButton*> answers = alert->buttons();
        answers.removeIf([alert](QAbstractButton* b) { return alert->buttonRole(b) == QMessageBox::ActionRole; });
        ASSERT_EQ(answers.size(), 1);
        ASSERT_EQ(answers.front()->text(), "OK");
        answers.front()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A shown window carrying the modifier.
    std::unique_ptr<QWidget> window() {
        auto made = std::make_unique<QWidget>();
        made->resize(400, 300);
        new ErrorAlertModifier(*model, *made);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        return made;
    }
};

TEST_F(ErrorAlertTest, TwoWindowsShowANewErrorOnceInTheActiveWindow) {
    const auto first = window();
    const auto second = window();
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));

    model->setErrorMessage(QString("Die Datei <b>a.pdf</b> fehlt."));
    QMessageBox* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Fehler");
    EXPECT_EQ(alert->windowTitle(), "Fehler");
    EXPECT_EQ(alert->informativeText(), "Die Datei <b>a.pdf</b> fehlt.");
    int plainTexts = 0;
    for (const QLabel* label : alert->findChildren<QLabel*>())
        plainTexts += label->text() == alert->informativeText() && label->textFormat() == Qt::PlainText;
    EXPECT_EQ(plainTexts, 1) << "the error's text is shown as it stands";
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    EXPECT_EQ(alert->parentWidget(), second.get());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);

    answer(alert);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(ErrorAlertTest, ErrorsThatArriveWhileAnAlertIsUpWaitForIt) {
    const auto shown = window();

    // A newer error waits and is then shown in an alert of its own; only the newest one survives.
    model->setErrorMessage(QString("Erster Fehler"));
    QMessageBox* first = shownAlert();
    ASSERT_NE(first, nullptr);
    model->setErrorMessage(QString("Zweiter Fehler"));
    model->setErrorMessage(QString("Dritter Fehler"));
    EXPECT_EQ(alerts().size(), 1u);
    answer(first);
    EXPECT_EQ(model->errorMessage(), "Dritter Fehler");
    QMessageBox* next = shownAlert();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->informativeText(), "Dritter Fehler");
    answer(next);
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // The same error set again while its alert is up is cleared with it.
    model->setErrorMessage(QString("Gleich"));
    QMessageBox* same = shownAlert();
    ASSERT_NE(same, nullptr);
    model->setErrorMessage(QString("Gleich"));
    answer(same);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(shownAlert(), nullptr);

    // An error the model cleared meanwhile leaves nothing to do.
    model->setErrorMessage(QString("Vorbei"));
    QMessageBox* cleared = shownAlert();
    ASSERT_NE(cleared, nullptr);
    model->clearError();
    answer(cleared);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(ErrorAlertTest, DetailsGoWithTheirOwnMessageOnly) {
    const auto shown = window();
    model->showError("Zwei Dateien fehlen.", "„a.pdf“: weg\n„b.pdf“: weg");
    QMessageBox* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), "Zwei Dateien fehlen.");
    EXPECT_EQ(alert->detailedText(), "„a.pdf“: weg\n„b.pdf“: weg");
    answer(alert);

    // A later error of its own has no details, also when it repeats an earlier text.
    model->setErrorMessage(QString("Ein anderer Fehler"));
    QMessageBox* other = shownAlert();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->detailedText(), "");
    answer(other);
}

// A result with remarks, or a hint, is a notice: the same one alert, without the error's title and
// warning; the next error is an error again, also when it repeats the notice's text.
TEST_F(ErrorAlertTest, ANoticeIsShownAsANoticeNotAsAnError) {
    const auto shown = window();
    model->showNotice("Sicherung erstellt: x.\n\n1 Dokument hat in der Bibliothek keine Datei.", "„a“");
    QMessageBox* notice = shownAlert();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->windowTitle(), "Hinweis");
    EXPECT_EQ(notice->text(), "Hinweis");
    EXPECT_EQ(notice->icon(), QMessageBox::Information);
    EXPECT_EQ(notice->informativeText(),
              "Sicherung erstellt: x.\n\n1 Dokument hat in der Bibliothek keine Datei.");
    EXPECT_EQ(notice->detailedText(), "„a“");
    answer(notice);
    EXPECT_FALSE(model->errorMessage());

    model->showError("Sicherung erstellt: x.\n\n1 Dokument hat in der Bibliothek keine Datei.", {});
    QMessageBox* error = shownAlert();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->windowTitle(), "Fehler");
    EXPECT_EQ(error->icon(), QMessageBox::Warning);
    answer(error);
}

TEST_F(ErrorAlertTest, AnErrorFromBeforeTheWindowIsShownWhenItOpens) {
    model->setErrorMessage(QString("Die Bibliothek konnte nicht geöffnet werden."));
    QWidget later;
    new ErrorAlertModifier(*model, later);
    EXPECT_EQ(shownAlert(), nullptr);
    later.show();
    QMessageBox* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), "Die Bibliothek konnte nicht geöffnet werden.");
    answer(alert);
}

TEST_F(ErrorAlertTest, WithoutAShownWindowTheAlertIsModalForTheApplication) {
    model->setErrorMessage(QString("Kein Fenster"));
    ErrorAlertPresenter::present(*model);
    QMessageBox* alert = shownAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->parentWidget(), nullptr);
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    ErrorAlertPresenter::present(*model);
    EXPECT_EQ(alerts().size(), 1u);
    answer(alert);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

// An error met in a library whose folder was moved away is not shown: the library closes and the
// setup view says what happened.
TEST_F(ErrorAlertTest, AnErrorOfALibraryWhoseFolderWentGivesWayToTheSetupView) {
    openLibrary();
    const QString root = library->rootURL();
    ASSERT_TRUE(QDir().rename(root, root + "-verschoben"));
    model->setErrorMessage(QString("Integritätsprüfung fehlgeschlagen: SQLite-Fehler 14 bei open: unable to "
                                   "open database file"));
    ErrorAlertPresenter::present(*model);
    EXPECT_EQ(shownAlert(), nullptr);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model->libraryReady(); }));
    ASSERT_TRUE(model->setupMessage());
    EXPECT_TRUE(model->setupMessage()->contains("ist nicht mehr da")) << model->setupMessage()->toStdString();
}

TEST_F(ErrorAlertTest, AnAlertThatGoesWithItsWindowIsShownAgain) {
    auto shown = window();
    const auto other = window();
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    model->setErrorMessage(QString("Erster Fehler"));
    QMessageBox* first = shownAlert();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), shown.get());

    shown.reset();
    EXPECT_EQ(model->errorMessage(), "Erster Fehler");
    QMessageBox* again = shownAlert();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->informativeText(), "Erster Fehler");
    answer(again);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

}  // namespace
}  // namespace tessora::test
