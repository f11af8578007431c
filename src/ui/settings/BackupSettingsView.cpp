/*
 * Fills two form sections once, one with a summary and four command buttons and one with a note.
 * Each button is wired straight to an operation on the model, so the tab keeps no state and
 * listens to no signal.
 */
#include "ui/settings/BackupSettingsView.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "model/IntegrityCheck.h"
#include "ui/window/TextStyle.h"

namespace tessora {

BackupSettingsView::BackupSettingsView(AppState& state, QWidget* parent) : SettingsForm(parent) {
    SettingsSection* backup = addSection(QStringLiteral("Sicherung"));
    auto* summary =
        new TextLabel(QStringLiteral("Sichert die komplette Bibliothek inklusive Datenbank, Files "
                                     "und Import – nicht nur die SQLite-Datei."),
                      TextStyle::callout(), TextLabel::Tone::primary, backup);
    summary->setWordWrap(true);
    backup->form()->addRow(summary);

    struct Command {
        QString title;
        const char* name;
        std::function<void()> action;
    };
    // Builds one button and connects it. The connection stores its own copy of the action, so the
    // temporary Command may go away after the call. The model is the context object, which ends
    // the connection if the model is destroyed first.
    const auto button = [&](const Command& command) {
        QPushButton* result = settingsButton(command.title, command.name, backup);
        connect(result, &QPushButton::clicked, &state, command.action);
        return result;
    };
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(button(
        {QStringLiteral("Sicherung erstellen …"), "createBackup", [&state] { state.createBackup(); }}));
    backupRow->addWidget(button({QStringLiteral("Sicherung wiederherstellen …"), "restoreBackup",
                                 [&state] { state.restoreBackup(); }}));
    backupRow->addStretch(1);
    backup->form()->addRow(backupRow);
    // Each of these two buttons gets a row of its own, where the stretch keeps it at its natural
    // width on the left.
    for (QPushButton* single : {button({QStringLiteral("Integrität jetzt prüfen"), "checkIntegrity",
                                        [&state] { checkLibraryIntegrity(state); }}),
                                button({QStringLiteral("Bibliothek exportieren …"), "exportLibrary",
                                        [&state] { state.exportLibrary(); }})}) {
        auto* row = new QHBoxLayout;
        row->addWidget(single);
        row->addStretch(1);
        backup->form()->addRow(row);
    }

    SettingsSection* note = addSection(QStringLiteral("Hinweis"));
    note->addNote(QStringLiteral(
        "Eine Sicherung ist nur vollständig, wenn der gesamte Ordner kopiert wird. Die App legt "
        "die Sicherung als neuen Ordner an; die bestehende Bibliothek bleibt unverändert."));
}

}  // namespace tessora
