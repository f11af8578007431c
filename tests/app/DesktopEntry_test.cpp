/*
 * Checks the desktop entry in the source tree with an external validator, then checks what
 * installing the build directory puts under a temporary prefix. Both tests run real programs as
 * child processes, so they need the validator on the search path and a finished build.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "support/Printers.h"
#include "support/TempDir.h"

namespace {

const QString entry = QStringLiteral(TESSORA_SOURCE_DIR "/src/app/tessora.desktop");

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(DesktopEntryTest, TheEntryIsValidWithoutWarnings) {
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate (desktop-file-utils) is missing";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {entry});
    // Also false when the program could not be started, not only after 30 seconds.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    // Warnings may leave the exit code at 0, so the merged output has to be empty as well.
    EXPECT_EQ(output, QString());
}

TEST(DesktopEntryTest, InstallPutsTheEntryAndTheIconWhereDesktopsLookForThem) {
    tessora::test::TempDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(TESSORA_CMAKE_COMMAND, {"--install", TESSORA_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    EXPECT_EQ(contents(prefix.file("share/applications/tessora.desktop")), contents(entry));
    const QByteArray icon = contents(prefix.file("share/icons/hicolor/scalable/apps/tessora.svg"));
    // contents() returns nothing for a file it cannot open, so without this check two unreadable
    // icons would count as equal.
    EXPECT_FALSE(icon.isEmpty());
    EXPECT_EQ(icon, contents(TESSORA_SOURCE_DIR "/src/ui/window/resources/tessora.svg"));
    // The program the entry starts.
    EXPECT_TRUE(QFileInfo(prefix.file("bin/tessora")).isExecutable());
}
