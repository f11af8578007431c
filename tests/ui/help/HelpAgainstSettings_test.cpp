// The manual quotes the settings window's labels word for word; this holds it to the real window.
#include <gtest/gtest.h>

#include <QTabWidget>

#include "model/support/ModelFixture.h"
#include "ocr/VisionOCR.h"
#include "support/Printers.h"
#include "ui/help/HelpContent.h"
#include "ui/help/HelpQuotes.h"
#include "ui/settings/OCRSettingsView.h"
#include "ui/settings/SettingsView.h"

namespace tessora::test {
namespace {

struct HelpAgainstSettingsTest : ModelFixture {};

TEST_F(HelpAgainstSettingsTest, EverySettingsLabelTheManualQuotesIsInTheSettingsWindow) {
    openLibrary();
    SettingsView window(*model, AboutActions{});
    const HelpQuotes quotes = helpQuotes(HelpLibrary::groups());
    ASSERT_FALSE(quotes.settingsLabels.isEmpty());
    const QTabWidget noTabs;
    ASSERT_EQ(missingSettingsLabels(quotes.settingsLabels, noTabs).size(), quotes.settingsLabels.size());
    // The language picker offers what this machine's recognition data allow; an entry it leaves out
    // is not looked for.
    QStringList notOffered;
    for (const OCRSettingsView::Language& language : OCRSettingsView::languages())
        notOffered << language.title;
    for (const OCRSettingsView::Language& language :
         OCRSettingsView::offeredLanguages(VisionOCR::supportedLanguages()))
        notOffered.removeAll(language.title);
    QStringList missing;
    for (const HelpSettingsLabel& label : missingSettingsLabels(quotes.settingsLabels, *window.tabs()))
        if (label.path.isEmpty() || !notOffered.contains(label.path.last()))
            missing << label.tab + " › " + label.path.join(" › ");
    EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();
}

}  // namespace
}  // namespace tessora::test
