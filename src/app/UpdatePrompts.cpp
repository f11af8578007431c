/*
 * Turns the model's finished checks into message boxes. Each result arrives through the
 * constructor's connection and is either dropped or shown. The box then deletes itself on closing,
 * which also clears the guarded pointer box_.
 */
#include "app/UpdatePrompts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "ui/window/PanelPlacementRun.h"

namespace tessora {

UpdatePrompts::UpdatePrompts(UpdaterModel& updater, QObject* parent) : QObject(parent) {
    connect(&updater, &UpdaterModel::checkFinished, this, &UpdatePrompts::present);
}

void UpdatePrompts::present(const UpdateCheckResult& result) {
    using Outcome = UpdateCheckResult::Outcome;
    // An updateAvailable outcome that carries no offer counts as no offer, so result.offer is
    // dereferenced below only when it holds a value.
    const bool offer = result.outcome == Outcome::updateAvailable && result.offer;
    if (!offer && !result.userInitiated) return;
    if (box_) box_->close();

    auto* box = new QMessageBox(PanelPlacement::workingWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(offer ? QStringLiteral("Update verfügbar") : QStringLiteral("Nach Updates suchen"));
    box->setIcon(result.outcome == Outcome::failed ? QMessageBox::Warning : QMessageBox::Information);
    box->setText(result.message);
    for (QLabel* label : box->findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    if (offer) {
        QPushButton* open = box->addButton(openPageButton, QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        // Copied, because the click comes later from the event loop, when the result reference may
        // no longer be valid.
        const QUrl page = result.offer->downloadPage;
        connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box_ = box;
    box->open();
}

}  // namespace tessora
