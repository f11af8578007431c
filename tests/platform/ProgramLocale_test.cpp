/*
 * Checks that the program speaks German whatever the system's language is. The choice of locale is
 * tested as a plain function, while the other tests look at the application-wide locale and
 * translations that the test main has already installed, so they depend on that setup having run.
 */
#include "platform/ProgramLocale.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>

#include "support/TempDir.h"

using namespace tessora;

TEST(ProgramLocale, GermanOrTheSystemsOwnGermanVariant) {
    // A German system keeps its region, so de_AT stays de_AT; any other language here falls back
    // to de_DE.
    const struct {
        const char* system;
        const char* program;
    } cases[] = {
        {"C", "de_DE"},     {"en_US", "de_DE"}, {"en_GB", "de_DE"}, {"fr_FR", "de_DE"},
        {"de_DE", "de_DE"}, {"de_AT", "de_AT"}, {"de_CH", "de_CH"}, {"de_LU", "de_LU"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programlocale::forSystem(QLocale(c.system)).name(), c.program) << c.system;
}

// The test main sets the program up as the program itself does, under whatever language the test
// runs in (the suite runs these under LANG=C and LANG=en_US.UTF-8 as well).
TEST(ProgramLocale, NumbersKeyNamesAndQtsTextsAreGerman) {
    EXPECT_EQ(QLocale(), programlocale::forSystem(QLocale::system()));
    EXPECT_EQ(QLocale().language(), QLocale::German);
    // The country is given explicitly because German variants can group digits differently.
    EXPECT_EQ(QLocale(QLocale::German, QLocale::Germany).toString(3550), "3.550");
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O).toString(QKeySequence::NativeText),
              "Strg+Umschalt+O");
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText),
              "Strg+Rücktaste");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST(ProgramLocale, AMissingOrBrokenCatalogueIsNoError) {
    // One folder has no catalogue at all, the other a file of the right name with unusable
    // content. Both must give an empty list and leave the locale as it was.
    const test::TempDir missing;
    const test::TempDir broken;
    broken.write("qtbase_de.qm", "kein Katalog");
    for (const test::TempDir* folder : {&missing, &broken}) {
        EXPECT_EQ(programlocale::install(*QCoreApplication::instance(), folder->path()), QStringList());
        EXPECT_EQ(QLocale(), programlocale::forSystem(QLocale::system()));
    }
    // What was installed before stays.
    EXPECT_EQ(QCoreApplication::translate("QShortcut", "Ctrl"), "Strg");
}
