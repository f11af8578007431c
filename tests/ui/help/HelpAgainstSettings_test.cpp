// The manual quotes the settings window's labels word for word; this holds it to the real window.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "../settings/SettingsWindowFixture.h"
#include "support/Printers.h"
#include "ui/help/HelpContent.h"
#include "ui/help/HelpQuotes.h"
#include "ui/settings/SettingsView.h"

namespace tessora::test {
namespace {

struct HelpAgainstSettingsTest : SettingsWindowFixture {};

TEST_F(HelpAgainstSettingsTest, EverySettingsLabelTheManualQuotesIsInTheSettingsWindow) {
    openLibrary();
    const std::unique_ptr<UpdaterModel> updater = updaterWithoutCheck();
    SettingsView window(*model, *updater, AboutActions{});
    const HelpQuotes quotes = helpQuotes(HelpLibrary::groups());
    ASSERT_FALSE(quotes.settingsLabels.isEmpty());
    const QTabWidget noTabs;
    ASSERT_EQ(missingSettingsLabels(quotes.settingsLabels, noTabs).size(), quotes.settingsLabels.size());
    QStringList missing;
    for (const HelpSettingsLabel& label : missingSettingsLabels(quotes.settingsLabels, *window.tabs()))
        missing << label.tab + " › " + label.path.join(" › ");
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

}  // namespace
}  // namespace tessora::test
