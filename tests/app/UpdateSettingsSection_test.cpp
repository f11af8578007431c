#include "app/UpdateSettingsSection.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>

#include "../ui/settings/SettingsTabFixture.h"
#include "model/support/ModelFixture.h"
#include "support/Printers.h"
#include "ui/settings/GeneralSettingsView.h"

using namespace tessora;

namespace {

struct UpdateSettingsSectionTest : test::SettingsTabFixture<test::ModelFixture, GeneralSettingsView> {
    // An update model whose build names a feed and a key when `withCheck`: it then has a controller,
    // which is never started.
    std::unique_ptr<UpdaterModel> updater(bool withCheck) {
        return std::make_unique<UpdaterModel>(
            [withCheck](const QString& key) -> QVariant {
                if (!withCheck) return {};
                if (key == "updateFeedURL") return QStringLiteral("https://updates.example.org/feed.txt");
                if (key == "updatePublicKey") return QStringLiteral("c2NobMO8c3NlbA==");
                return {};
            },
            std::make_unique<QSettings>(dir.file("updates.ini"), QSettings::IniFormat));
    }
};

}  // namespace

TEST_F(UpdateSettingsSectionTest, TheGeneralTabEndsWithTheSectionOnlyWhenThereIsAnUpdateCheck) {
    const std::unique_ptr<UpdaterModel> without = updater(false);
    EXPECT_FALSE(UpdateSettingsSection::maker(*without));
    show(std::make_unique<GeneralSettingsView>(*model, settings(), UpdateSettingsSection::maker(*without)));
    EXPECT_EQ(sectionHeaders(), (QStringList{"Bibliothek", "Import", "Automatische Ablage"}));
    EXPECT_FALSE(view->findChild<UpdateSettingsSection*>());

    const std::unique_ptr<UpdaterModel> with = updater(true);
    show(std::make_unique<GeneralSettingsView>(*model, settings(), UpdateSettingsSection::maker(*with)));
    EXPECT_EQ(sectionHeaders(),
              (QStringList{"Bibliothek", "Import", "Automatische Ablage", "Aktualisierung"}));
    EXPECT_TRUE(qobject_cast<UpdateSettingsSection*>(view->sections().last()));
    auto& automatic = child<QCheckBox>("automaticUpdateChecks");
    EXPECT_EQ(automatic.text(), "Automatisch nach Updates suchen");
    EXPECT_FALSE(automatic.isChecked());
    click(automatic);
    EXPECT_TRUE(with->automaticallyChecksForUpdates());
    EXPECT_TRUE(child<QPushButton>("checkForUpdates").isEnabled());
    // Before any check there is no date.
    EXPECT_FALSE(shown("lastUpdateCheck"));
    // From top to bottom: the switch, the row with the button, then the note; the date in the note's
    // callout font.
    const QWidget& note = child<QWidget>("updatePrivacyNote");
    EXPECT_LT(automatic.y(), child<QPushButton>("checkForUpdates").y());
    EXPECT_LT(child<QPushButton>("checkForUpdates").y(), note.y());
    EXPECT_EQ(child<QWidget>("lastUpdateCheck").font(), note.font());
}
