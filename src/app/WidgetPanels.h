#pragma once

#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>
#include <chrono>
#include <functional>

#include "model/ModelTimings.h"
#include "model/PlatformPanels.h"

namespace tessora {

// The model's panels as the desktop's own dialogs: file panels are Qt's file dialogs run by
// PanelPlacement::run() over the working window; confirmations are message boxes; the text prompt is a
// small dialog with one line edit; the file manager is asked over D-Bus; a blocking wait shows a busy
// progress dialog. The application makes one and
// hands it to the model (AppState::Dependencies::panels). GUI thread only; every call but the last two
// blocks in a modal loop until the user answers.
class WidgetPanels : public PlatformPanels {
public:
    struct Options {
        // A file panel is placed again this long after it was shown.
        std::chrono::milliseconds replacementDelay = ModelTimings().panelReplacement;
        // The bus on which the file manager is asked to show a file.
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Hands an address to the desktop's program for it; false when none took it.
        std::function<bool(const QUrl&)> openURL = &QDesktopServices::openUrl;
    };

    WidgetPanels();
    explicit WidgetPanels(Options options);

    // The Qt file dialog, not the platform's: only a dialog of this process can be placed. Folders are
    // chosen one at a time; a panel for files and folders chooses files.
    QStringList runOpenPanel(const OpenPanel& panel) override;
    // Asks before replacing an existing file, as file dialogs do.
    std::optional<QString> runSavePanel(const SavePanel& panel) override;
    // The confirming button is the default, "Abbrechen" answers Escape; the buttons stand in the
    // desktop's order. A destructive confirmation is a warning with the button in the destructive role.
    bool confirm(const Confirmation& alert) override;
    std::optional<QString> prompt(const TextPrompt& alert) override;
    // org.freedesktop.FileManager1.ShowItems; when no file manager answers, the folder that holds the
    // file is opened instead. Returns at once: the answer is awaited in the event loop.
    void revealInFileManager(const QString& path) override;
    void openWithDefaultApplication(const QString& path) override;
    // Where a file or folder that nothing on the system could open or show is reported, with the reason
    // ("Die Datei konnte nicht geöffnet werden: …"); the application hands it to the model's error
    // alert. Without one the message goes to the log.
    void setFailureReport(std::function<void(const QString& message)> report);
    // A window-modal progress dialog over the working window: the title as its text, a busy bar and no
    // cancel button; shown before `wait` runs and closed when it returns.
    void showBlockingProgress(const QString& title, const std::function<void()>& wait) override;

private:
    void fail(const QString& message) const;

    Options options_;
    std::function<void(const QString& message)> failureReport_;
};

}  // namespace tessora
