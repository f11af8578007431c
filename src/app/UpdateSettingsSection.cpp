/*
 * Builds the rows of the update section and keeps them in step with the model. User input goes
 * straight to the model, and the model's change signals lead back to refresh(), which reads all
 * the shown state anew. The widgets therefore hold no state of their own that could drift from the
 * model.
 */
#include "app/UpdateSettingsSection.h"

#include <QHBoxLayout>

#include "ui/window/TextStyle.h"

namespace tessora {

UpdateSectionMaker UpdateSettingsSection::maker(UpdaterModel& updater) {
    // The empty maker is how a caller learns that there is no section; the constructor asserts the
    // same condition.
    if (!updater.controller()) return {};
    // Captures the model by reference, so the model must outlive the maker as well as the section.
    return [&updater] { return new UpdateSettingsSection(updater); };
}

UpdateSettingsSection::UpdateSettingsSection(UpdaterModel& updater, QWidget* parent)
    : SettingsSection(QStringLiteral("Aktualisierung"), parent), updater_(updater) {
    Q_ASSERT(updater.controller());
    automatic_ =
        settingsToggle(QStringLiteral("Automatisch nach Updates suchen"), "automaticUpdateChecks", this);
    form()->addRow(automatic_);

    auto* row = new QHBoxLayout;
    checkNow_ = settingsButton(QStringLiteral("Jetzt suchen"), "checkForUpdates", this);
    row->addWidget(checkNow_);
    lastCheck_ = new TextLabel({}, TextStyle::callout(), TextLabel::Tone::secondary, this);
    lastCheck_->setObjectName(QStringLiteral("lastUpdateCheck"));
    row->addWidget(lastCheck_);
    row->addStretch(1);
    form()->addRow(row);

    auto* note = new TextLabel(updater.privacyNote(), TextStyle::callout(), TextLabel::Tone::secondary, this);
    note->setObjectName(QStringLiteral("updatePrivacyNote"));
    note->setWordWrap(true);
    form()->addRow(note);

    connect(automatic_, &QCheckBox::toggled, this,
            [this](bool on) { updater_.setAutomaticallyChecksForUpdates(on); });
    connect(checkNow_, &QPushButton::clicked, this, [this] { updater_.checkForUpdates(); });
    // One slot serves all three signals, since rereading everything is cheap and needs no order
    // between them.
    connect(&updater, &UpdaterModel::automaticallyChecksForUpdatesChanged, this,
            &UpdateSettingsSection::refresh);
    connect(&updater, &UpdaterModel::canCheckChanged, this, &UpdateSettingsSection::refresh);
    connect(&updater, &UpdaterModel::lastUpdateCheckDateChanged, this, &UpdateSettingsSection::refresh);
    // The signals report only later changes, so the initial state is filled in here.
    refresh();
}

void UpdateSettingsSection::refresh() {
    showChecked(*automatic_, updater_.automaticallyChecksForUpdates());
    checkNow_->setEnabled(updater_.canCheck());
    const QString lastCheck = updater_.lastCheckText();
    lastCheck_->setText(lastCheck);
    lastCheck_->setVisible(!lastCheck.isEmpty());
}

}  // namespace tessora
