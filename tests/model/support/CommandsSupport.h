#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "model/DatedFolderName.h"
#include "model/support/ModelFixture.h"

namespace tessora::test {

// The dated folder name of this minute.
inline QString datedNow(const QString& prefix) {
    return datedFolderName(prefix, QDateTime::currentDateTime());
}

// Runs `attempt` with the dated name of this minute until the minute stayed the same while it ran, so
// that what it did met the name it was given.
inline void withinOneMinute(const QString& prefix, const std::function<void(const QString& name)>& attempt) {
    QString name;
    do {
        name = datedNow(prefix);
        attempt(name);
    } while (datedNow(prefix) != name);
}

// An open panel that chooses one folder and no files, with its texts.
inline void expectFolderPanel(const PlatformPanels::OpenPanel& asked, const QString& message,
                              const QString& prompt,
                              const std::optional<QString>& startFolder = std::nullopt) {
    EXPECT_FALSE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseFolders);
    EXPECT_FALSE(asked.allowsMultipleSelection);
    EXPECT_EQ(asked.message, message);
    EXPECT_EQ(asked.prompt, prompt);
    EXPECT_EQ(asked.startFolder, startFolder);
}

// A text prompt with exactly these texts and field.
inline void expectPrompt(const PlatformPanels::TextPrompt& asked,
                         const PlatformPanels::TextPrompt& expected) {
    EXPECT_EQ(asked.message, expected.message);
    EXPECT_EQ(asked.informativeText, expected.informativeText);
    EXPECT_EQ(asked.confirmButton, expected.confirmButton);
    EXPECT_EQ(asked.text, expected.text);
    EXPECT_EQ(asked.fieldSize, expected.fieldSize);
}

// The names in a folder, hidden ones included.
inline QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Every file below the folder, hidden ones included, relative to it, sorted.
inline QStringList filesBelow(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

}  // namespace tessora::test
