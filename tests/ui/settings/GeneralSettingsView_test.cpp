/*
 * Checks the general settings tab in both directions: its controls write to the settings at once,
 * and values changed in the settings appear in the view. It covers toggles, the two percentage
 * sliders, the last import, the folder fields and the optional update section. Controls are found
 * by object name through the shared tab fixture, and opened folders are recorded by the fixture's
 * panels.
 */
#include "ui/settings/GeneralSettingsView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "SettingsTabFixture.h"
#include "model/support/ModelFixture.h"
#include "storage/Formatting.h"
#include "support/Printers.h"
#include "ui/settings/PathField.h"

using namespace tessora;

namespace {

struct GeneralSettingsViewTest : test::SettingsTabFixture<test::ModelFixture, GeneralSettingsView> {
    // Without a maker the view gets an empty function and has no update section. Calling this
    // again replaces the view.
    GeneralSettingsView& show(const UpdateSectionMaker& makeUpdateSection = {}) {
        return SettingsTabFixture::show(
            std::make_unique<GeneralSettingsView>(*model, settings(), makeUpdateSection));
    }
};

}  // namespace

TEST_F(GeneralSettingsViewTest, EachToggleWritesItsSettingAtOnce) {
    openLibrary();
    show();
    // Each entry pairs a toggle's object name with the getter and setter of the setting behind it.
    expectTogglesWriteAtOnce({
        {"autoImportOnLaunch", &AppSettings::autoImportOnLaunch, &AppSettings::setAutoImportOnLaunch},
        {"trashOriginalsAfterImport", &AppSettings::trashOriginalsAfterImport,
         &AppSettings::setTrashOriginalsAfterImport},
        {"autoFileEnabled", &AppSettings::autoFileEnabled, &AppSettings::setAutoFileEnabled},
        {"requireClearWinner", &AppSettings::requireClearWinner, &AppSettings::setRequireClearWinner},
    });
}

TEST_F(GeneralSettingsViewTest, ThresholdAndMarginAreWholePercentsWithinTheirRanges) {
    show();
    // The initial values. The number and the percent sign are joined by a no-break space, which
    // the expected text must contain as well.
    EXPECT_EQ(text("autoFileThresholdValue"), "75\u00A0%");
    EXPECT_EQ(text("autoFileMarginValue"), "7\u00A0%");
    EXPECT_TRUE(shown("autoFileMarginRow"));

    struct Case {
        const char* name;
        // A pointer to the getter lets one loop serve both sliders. The object name of the text
        // beside a slider is the slider's own name plus "Value".
        double (AppSettings::*read)() const;
        double least, most;
    };
    const Case cases[] = {
        {"autoFileThreshold", &AppSettings::autoFileThreshold, 0.30, 0.95},
        {"autoFileMargin", &AppSettings::autoFileMargin, 0.01, 0.30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& slider = child<QSlider>(c.name);
        const QString valueName = QString::fromLatin1(c.name) + "Value";
        // Home goes to the least value, one step right adds a hundredth (0.30 becomes 0.31) and
        // End goes to the most. The setting is compared after every key, so each move has to be
        // written at once.
        QTest::keyClick(&slider, Qt::Key_Home);
        EXPECT_DOUBLE_EQ((settings().*c.read)(), c.least);
        EXPECT_EQ(text(valueName.toLatin1()), Formatting::percent(c.least));
        QTest::keyClick(&slider, Qt::Key_Right);
        EXPECT_DOUBLE_EQ((settings().*c.read)(), c.least + 0.01);
        QTest::keyClick(&slider, Qt::Key_End);
        EXPECT_DOUBLE_EQ((settings().*c.read)(), c.most);
        EXPECT_DOUBLE_EQ((*restarted().*c.read)(), c.most);
        EXPECT_EQ(slider.accessibleDescription(), Formatting::spokenPercent(c.most));
    }
    EXPECT_EQ(child<QSlider>("autoFileThreshold").accessibleName(), "Schwellwert für automatische Ablage");
    EXPECT_EQ(child<QSlider>("autoFileMargin").accessibleName(), "Mindestabstand zum zweitbesten Vorschlag");

    // A value set elsewhere is shown as it is, rounded to whole percents.
    settings().setAutoFileThreshold(0.625);
    EXPECT_EQ(text("autoFileThresholdValue"), "63\u00A0%");
    EXPECT_EQ(child<QSlider>("autoFileThreshold").value(), 63);
    EXPECT_DOUBLE_EQ(settings().autoFileThreshold(), 0.625);
}

TEST_F(GeneralSettingsViewTest, TheMarginRowFollowsTheClearWinnerToggle) {
    // Set to a value other than the initial 7 percent, so the last check can tell a kept margin
    // from a reset one.
    settings().setAutoFileMargin(0.12);
    show();
    click(child<QCheckBox>("requireClearWinner"));
    EXPECT_FALSE(shown("autoFileMarginRow"));
    EXPECT_DOUBLE_EQ(restarted()->autoFileMargin(), 0.12);
    // The filing settings stay usable while automatic filing is off.
    EXPECT_FALSE(settings().autoFileEnabled());
    EXPECT_TRUE(child("autoFileThreshold").isEnabled());

    click(child<QCheckBox>("requireClearWinner"));
    EXPECT_TRUE(shown("autoFileMarginRow"));
    EXPECT_EQ(text("autoFileMarginValue"), "12\u00A0%");
}

TEST_F(GeneralSettingsViewTest, TheLastImportIsShownOnceThereWasOne) {
    show();
    EXPECT_FALSE(shown("lastImport"));
    EXPECT_TRUE(shown("scanImportFolder"));
    // Built in local time, as the text is, so the expected hour doesn't depend on the time zone of
    // the machine.
    const double at = QDateTime(QDate(2024, 3, 5), QTime(14, 7)).toSecsSinceEpoch();
    // Set while the view is open: the line has to appear without the view being made again.
    settings().setLastImportAt(at);
    EXPECT_TRUE(shown("lastImport"));
    EXPECT_EQ(text("lastImport"), "Letzter Import: 05.03.2024, 14:07");
}

TEST_F(GeneralSettingsViewTest, AFolderOfThisRunOnlyIsOpenedButTheSavedOneIsShown) {
    openLibrary();
    const QString saved = settings().libraryRootPath();
    const QString thisRun = dir.file("Nur heute");
    // This path overrides the saved one for the running program only. The buttons and the import
    // path follow it, while the library field keeps showing the saved path.
    settings().setRuntimeLibraryRootPath(thisRun);
    show();
    EXPECT_EQ(child<PathField>("libraryPath").path(), saved);
    EXPECT_EQ(child<PathField>("importPath").path(), thisRun + "/Import");
    QTest::mouseClick(&child<QPushButton>("revealLibraryFolder"), Qt::LeftButton);
    QTest::mouseClick(&child<QPushButton>("revealImportFolder"), Qt::LeftButton);
    EXPECT_EQ(panels->opened, (QStringList{thisRun, thisRun + "/Import"}));
    // The import folder is not made for showing it.
    EXPECT_FALSE(QFileInfo::exists(thisRun));

    settings().setRuntimeLibraryRootPath(std::nullopt);
    // Emptied so that only the next click counts. Without the override the button opens the saved
    // folder again.
    panels->opened.clear();
    QTest::mouseClick(&child<QPushButton>("revealLibraryFolder"), Qt::LeftButton);
    EXPECT_EQ(panels->opened, QStringList{saved});
}

TEST_F(GeneralSettingsViewTest, TheSectionsEndWithTheUpdateSectionOnlyWhenOneIsHandedIn) {
    show();
    EXPECT_EQ(sectionHeaders(), (QStringList{"Bibliothek", "Import", "Automatische Ablage"}));

    // The maker notes the section it hands over, so the test can check that the last section is
    // this very object and not just one with the same title.
    SettingsSection* made = nullptr;
    show([&made] { return made = new SettingsSection("Aktualisierung"); });
    EXPECT_EQ(sectionHeaders(),
              (QStringList{"Bibliothek", "Import", "Automatische Ablage", "Aktualisierung"}));
    EXPECT_EQ(view->sections().last(), made);
    EXPECT_TRUE(shown(*made));
}
