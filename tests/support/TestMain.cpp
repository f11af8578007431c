// Shared main of every test program: a private home (so settings, the trash and the
// standard folders never touch the user's own) and a QApplication on the offscreen
// platform, so widget and painting tests run without a display. The locale and Qt's German
// texts are set up as the program sets them up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/ProgramLocale.h"

int main(int argc, char** argv) {
    QTemporaryDir home(QDir::tempPath() + "/tessora-test-home-XXXXXX");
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("TESSORA_LIBRARY_DIR");
    unsetenv("TESSORA_DISABLE_AUTOFILE");

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("tessora-tests");
    QCoreApplication::setApplicationName("tessora-tests");
    tessora::programlocale::install(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
