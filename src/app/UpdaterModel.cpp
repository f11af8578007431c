/*
 * Puts a stable interface in front of an update controller that may not exist. The constructor
 * decides once, from the configured values, whether to make one; afterwards each method forwards
 * to it or falls back to an empty answer. Signals travel the other way, from the controller
 * through this object to its listeners. Only canCheck_ and started_ are kept here; the rest is
 * read from the controller on demand.
 */
#include "app/UpdaterModel.h"

#include <QCoreApplication>

#include "storage/AppSettings.h"
#include "storage/Formatting.h"

namespace tessora {

namespace {

bool isNonEmptyText(const QVariant& value) {
    // The type is checked first because toString() would also convert other types: the number 42
    // would pass as the text "42".
    return value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

}  // namespace

UpdaterModel& UpdaterModel::shared() {
    Q_ASSERT(QCoreApplication::instance());
    // Held by pointer because the application object, as parent, deletes the model; a static
    // object would be destroyed a second time at exit. The pointer is not renewed, so shared()
    // must not be used once the application object is gone.
    static UpdaterModel* const model =
        new UpdaterModel(AppInfo::builtInValue, AppSettings::standardStore(), {},
                         &QDateTime::currentDateTimeUtc, QCoreApplication::instance());
    return *model;
}

bool UpdaterModel::isConfigured(const AppInfo::ValueSource& values) {
    return isNonEmptyText(values(QStringLiteral("updateFeedURL"))) &&
           isNonEmptyText(values(QStringLiteral("updatePublicKey")));
}

UpdaterModel::UpdaterModel(const AppInfo::ValueSource& values, std::unique_ptr<QSettings> store,
                           UpdateController::Timings timings, UpdateController::Clock now, QObject* parent)
    : QObject(parent) {
    // Leaves controller_ null for the object's whole life, which is what every later null check
    // relies on.
    if (!isConfigured(values)) return;
    controller_ = std::make_unique<UpdateController>(values, std::move(store), timings, std::move(now));
    UpdateController* controller = controller_.get();
    // Read before connecting, so that the first signal is compared with the controller's real
    // state and not with the initial false.
    canCheck_ = controller->canCheckForUpdates();
    connect(controller, &UpdateController::canCheckForUpdatesChanged, this, [this, controller] {
        const bool value = controller->canCheckForUpdates();
        // A signal that brings no new value ends here, so canCheckChanged always means a real
        // change.
        if (value == canCheck_) return;
        canCheck_ = value;
        emit canCheckChanged();
    });
    connect(controller, &UpdateController::automaticallyChecksForUpdatesChanged, this,
            &UpdaterModel::automaticallyChecksForUpdatesChanged);
    connect(controller, &UpdateController::lastUpdateCheckDateChanged, this,
            &UpdaterModel::lastUpdateCheckDateChanged);
    connect(controller, &UpdateController::offerChanged, this, &UpdaterModel::offerChanged);
    connect(controller, &UpdateController::checkFinished, this, &UpdaterModel::checkFinished);
}

UpdaterModel::~UpdaterModel() = default;

void UpdaterModel::startUpdater() {
    // Without a controller started_ stays false, so it never claims a start that did not happen.
    if (!controller_ || started_) return;
    started_ = true;
    controller_->startUpdater();
}

void UpdaterModel::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

bool UpdaterModel::automaticallyChecksForUpdates() const {
    return controller_ && controller_->automaticallyChecksForUpdates();
}

void UpdaterModel::setAutomaticallyChecksForUpdates(bool value) {
    if (controller_) controller_->setAutomaticallyChecksForUpdates(value);
}

std::optional<QDateTime> UpdaterModel::lastUpdateCheckDate() const {
    return controller_ ? controller_->lastUpdateCheckDate() : std::nullopt;
}

QString UpdaterModel::lastCheckText() const {
    const auto date = lastUpdateCheckDate();
    if (!date) return {};
    return QStringLiteral("Zuletzt geprüft: ") +
           Formatting::dateTime(double(date->toMSecsSinceEpoch()) / 1000.0);
}

std::optional<UpdateOffer> UpdaterModel::offer() const {
    return controller_ ? controller_->offer() : std::nullopt;
}

QString UpdaterModel::privacyNote() const {
    const QString server = controller_ ? controller_->serverName() : QString();
    return QStringLiteral("Dabei ruft tessora nur die Versionsliste von ") + server +
           QStringLiteral(
               " ab. Es werden keine Angaben über Ihre Dokumente oder Ihren Rechner gesendet. "
               "Die Versionsliste wird auf ihre Signatur geprüft, bevor ein Update angeboten wird.");
}

}  // namespace tessora
