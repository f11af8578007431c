#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "app/UpdaterModel.h"

namespace tessora {

// What the user sees of a finished update check: a newer version is offered in a message box with
// "Download-Seite öffnen" (opening the version's download page in the browser) and "Später", whether the
// check was the user's or an automatic one; a user-initiated check that found nothing newer or failed
// says so in a message box with "OK"; an automatic one that did says nothing. One box at a time: a newer
// result replaces the box still open. The boxes are opened over the working window, never in a nested
// event loop. GUI thread only.
class UpdatePrompts : public QObject {
    Q_OBJECT

public:
    // Follows the model's checkFinished for as long as both exist.
    explicit UpdatePrompts(UpdaterModel& updater, QObject* parent = nullptr);

    // The box on screen; null while none is.
    QMessageBox* box() const { return box_; }

    static inline const QString openPageButton = QStringLiteral("Download-Seite öffnen");

private:
    void present(const UpdateCheckResult& result);

    QPointer<QMessageBox> box_;
};

}  // namespace tessora
