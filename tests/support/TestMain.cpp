// Shared main of every test program: a private temporary folder (TMPDIR), so that nothing another
// process left in the shared one can change a test's outcome, a private home in it (so settings, the
// trash and the standard folders never touch the user's own) and a QApplication on the offscreen
// platform, so widget and painting tests run without a display. The locale and Qt's German texts are
// set up as the program sets them up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/Paths.h"
#include "platform/ProgramLocale.h"

int main(int argc, char** argv) {
    QTemporaryDir temporary(QDir::tempPath() + "/tessora-test-run-XXXXXX");
    if (!temporary.isValid()) return 2;
    setenv("TMPDIR", QFile::encodeName(temporary.path()).constData(), 1);
    QTemporaryDir home(QDir::tempPath() + "/home-XXXXXX");
    if (!home.isValid()) return 2;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (homePath + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/.runtime"})
        QDir().mkpath(home.path() + folder);
    QFile::setPermissions(home.path() + "/.runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (homePath + "/.runtime").constData(), 1);
    // TESSORA_TEST_SCREEN=<width>x<height> gives the offscreen platform one screen of that size instead
    // of its default 800 × 600; TESSORA_TEST_SCREEN=x11 draws on the X display (for pictures of the
    // windows under a window manager).
    QByteArray platform = "offscreen";
    const QByteArray screen = qgetenv("TESSORA_TEST_SCREEN");
    if (screen == "x11") {
        platform = "xcb";
    } else if (const QList<QByteArray> size = screen.split('x'); size.size() == 2) {
        QFile config(home.path() + "/screens.json");
        if (!config.open(QIODevice::WriteOnly)) return 2;
        config.write("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " + size[0] +
                     ", \"height\": " + size[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
        config.close();
        platform += ":configfile=" + config.fileName().toUtf8();
    }
    setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    unsetenv("TESSORA_LIBRARY_DIR");
    unsetenv("TESSORA_DISABLE_AUTOFILE");

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("tessora-tests");
    QCoreApplication::setApplicationName("tessora-tests");
    tessora::programlocale::install(app);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tessora::paths::removeTree(temporary.path());  // also the names QTemporaryDir cannot reach
    return result;
}
