#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tessora {

// What the application model asks of the platform: file panels, confirmation alerts, a one-line text
// prompt, and the file manager and default applications. The model knows only this interface; the
// widget implementation (file dialogs placed over the working window, message boxes, the file manager
// over D-Bus) is made by the application and handed to the model, and tests hand it a scripted fake.
// Every call runs modally on the GUI thread and returns when the user has answered.
class PlatformPanels {
public:
    // The confirming button's counterpart on every alert and prompt.
    static inline const QString cancelButton = QStringLiteral("Abbrechen");

    // A panel that chooses existing files and/or folders.
    struct OpenPanel {
        bool canChooseFiles = true;
        bool canChooseFolders = false;
        bool allowsMultipleSelection = false;
        QString message;                     // says what to choose, e.g. "Sicherungsordner auswählen"
        QString prompt;                      // the confirming button, e.g. "Auswählen"
        std::optional<QString> startFolder;  // absent: the home folder
        QStringList nameFilters;             // e.g. {"Programme (*.desktop)"}; empty: every file
    };

    // A panel that names a new file.
    struct SavePanel {
        QString title;           // e.g. "Dokument exportieren"
        QString nameFieldValue;  // the proposed file name
        bool canCreateFolders = true;
    };

    // An alert with a confirming button first and cancelButton second.
    struct Confirmation {
        QString message;           // the bold first line
        QString informativeText;   // the explanation below it; may be empty
        QString confirmButton;     // e.g. "Löschen"
        bool destructive = false;  // a warning alert whose confirmation cannot be undone
    };

    // An alert with a one-line text field, prefilled and focused, a confirming button and cancelButton.
    struct TextPrompt {
        QString message;
        QString informativeText;  // may be empty
        QString confirmButton;    // e.g. "Umbenennen"
        QString text;             // the field's initial text
        QSize fieldSize;          // in device-independent pixels, e.g. 260 × 24
        QString title;            // the window's title, e.g. "PDF-Notiz hinzufügen"; empty: the message
    };

    virtual ~PlatformPanels() = default;

    // The chosen paths (absolute); empty when the panel was cancelled or nothing was chosen.
    virtual QStringList runOpenPanel(const OpenPanel& panel) = 0;
    // The chosen path; absent when cancelled.
    virtual std::optional<QString> runSavePanel(const SavePanel& panel) = 0;
    // True only for the confirming button.
    virtual bool confirm(const Confirmation& alert) = 0;
    // The field's text as typed (not trimmed) on the confirming button; absent when cancelled.
    virtual std::optional<QString> prompt(const TextPrompt& alert) = 0;
    // Shows the file selected in the file manager; the panels report a failure themselves.
    virtual void revealInFileManager(const QString& path) = 0;
    // Opens the file with its default application; the panels report a failure themselves.
    virtual void openWithDefaultApplication(const QString& path) = 0;
    // Shows `title` in a progress notice without a cancel button, modal to the working window, for as
    // long as `wait` runs, and removes it when `wait` returns. `wait` runs the event loop itself (so the
    // windows keep repainting) until the work it waits for has ended; the notice must not process events
    // of its own before calling it. This default shows nothing and only waits.
    virtual void showBlockingProgress(const QString& /*title*/, const std::function<void()>& wait) { wait(); }
};

}  // namespace tessora
