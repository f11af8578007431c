/*
 * Loads the stored settings into fields once, at construction, and from then on answers the
 * getters from those fields. The ordinary setters share one template that updates the field,
 * writes the store if it does not hold the value yet, and signals last. The import time has a path
 * of its own, because it can be absent and stays in memory while a library for this run is set.
 * Where a path is derived from the library folder, the one of this run takes precedence over the
 * saved one.
 */
#include "storage/AppSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include "storage/ImportFolder.h"
#include "storage/LibraryLocation.h"
#include "storage/SettingsWrites.h"

namespace tessora {

namespace {

namespace key {
// These texts are the names in the settings file, so changing one makes the value saved under the
// old name unreachable.
const QString libraryRootPath = QStringLiteral("libraryRootPath");
const QString autoImportOnLaunch = QStringLiteral("autoImportOnLaunch");
const QString trashOriginalsAfterImport = QStringLiteral("trashOriginalsAfterImport");
const QString autoFileEnabled = QStringLiteral("autoFileEnabled");
const QString autoFileThreshold = QStringLiteral("autoFileThreshold");
const QString requireClearWinner = QStringLiteral("requireClearWinner");
const QString autoFileMargin = QStringLiteral("autoFileMargin");
const QString lastImportAt = QStringLiteral("lastImportAt");
const QString autoOCREnabled = QStringLiteral("autoOCREnabled");
const QString keepOCROriginal = QStringLiteral("keepOCROriginal");
const QString ocrOnLaunch = QStringLiteral("ocrOnLaunch");
const QString legacySourceAppPath = QStringLiteral("legacySourceAppPath");
const QString ocrLanguages = QStringLiteral("ocrLanguages");
const QString lastBackupFolder = QStringLiteral("lastBackupFolder");
}  // namespace key

bool autoFilingDisabledForThisRun() {
    // Only the exact text "1" counts; an unset variable, "0" or "true" leaves automatic filing to
    // the stored setting.
    return qEnvironmentVariableIsSet("TESSORA_DISABLE_AUTOFILE") &&
           qEnvironmentVariable("TESSORA_DISABLE_AUTOFILE") == QLatin1String("1");
}

}  // namespace

std::unique_ptr<QSettings> AppSettings::standardStore() {
    // Organization and application are named here, so the file's place does not depend on what
    // QCoreApplication was told.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tessora"),
                                       QStringLiteral("tessora"));
}

const QVariantMap& AppSettings::registeredDefaults() {
    // Four keys have no entry: the library path, the earlier application's path, the last backup
    // folder and the import time. Reading them from an empty store gives an invalid QVariant,
    // which converts to an empty text or 0.
    static const QVariantMap defaults = {
        {key::autoImportOnLaunch, true}, {key::trashOriginalsAfterImport, true},
        {key::autoFileEnabled, false},   {key::autoFileThreshold, 0.75},
        {key::requireClearWinner, true}, {key::autoFileMargin, 0.07},
        {key::autoOCREnabled, true},     {key::keepOCROriginal, true},
        {key::ocrOnLaunch, true},        {key::ocrLanguages, QStringLiteral("de-en")},
    };
    return defaults;
}

AppSettings::AppSettings(std::unique_ptr<QSettings> store, QObject* parent)
    : QObject(parent), defaults_(std::move(store)) {
    // The fields are set directly and not through the setters, so loading neither signals nor
    // copies defaults into the store.
    libraryRootPath_ = read(key::libraryRootPath).toString();
    autoImportOnLaunch_ = read(key::autoImportOnLaunch).toBool();
    trashOriginalsAfterImport_ = read(key::trashOriginalsAfterImport).toBool();
    // The override changes only the field. The stored choice stays as it is and applies again in a
    // run without the variable.
    autoFileEnabled_ = !autoFilingDisabledForThisRun() && read(key::autoFileEnabled).toBool();
    autoFileThreshold_ = read(key::autoFileThreshold).toDouble();
    requireClearWinner_ = read(key::requireClearWinner).toBool();
    autoFileMargin_ = read(key::autoFileMargin).toDouble();
    autoOCREnabled_ = read(key::autoOCREnabled).toBool();
    keepOCROriginal_ = read(key::keepOCROriginal).toBool();
    ocrOnLaunch_ = read(key::ocrOnLaunch).toBool();
    ocrLanguageSetting_ = read(key::ocrLanguages).toString();
    legacySourceAppPath_ = read(key::legacySourceAppPath).toString();
    lastBackupFolder_ = read(key::lastBackupFolder).toString();

    // Written back under the setter's rules: a stored time of 0 or less is removed.
    const double stored = read(key::lastImportAt).toDouble();
    // A missing key and a text that is no number both read as 0 and so become "no time"; of the
    // two, only the unreadable text has an entry to remove.
    setLastImportAt(stored > 0 ? std::optional<double>(stored) : std::nullopt);
}

AppSettings::~AppSettings() = default;

QVariant AppSettings::read(const QString& name) const {
    return defaults_->value(name, registeredDefaults().value(name));
}

// Whether the store already holds this value under this name. Writing it again would change nothing in
// the file but would still rewrite it, and each write of the file is forced to the disk.
bool AppSettings::holds(const QString& name, const QVariant& value) const {
    // Asked without the registered default, so that a missing key counts as not held: choosing
    // 0.75 for the threshold explicitly is stored although it equals the default. An INI file
    // gives values back as text, hence the conversion before comparing: "0.75" becomes the number
    // 0.75 and matches.
    QVariant held = defaults_->value(name);
    return held.isValid() && held.convert(value.metaType()) && held == value;
}

// Changes the store and has its file written, which tells when it cannot be.
void AppSettings::write(const QString& name, const QVariant& value) {
    if (value.isValid())
        defaults_->setValue(name, value);
    else
        defaults_->remove(name);
    // Needed after a removal as well, since that changes the file too.
    SettingsWrites::instance().changed(*defaults_);
}

template <typename T>
void AppSettings::assign(T& field, const T& value, const QString& name, void (AppSettings::*changed)()) {
    // Must be worked out before the field is overwritten.
    const bool isChange = !(field == value);
    field = value;
    // Decided by the store, not by isChange, since the two can differ. With automatic filing
    // switched off for this run and true in the store, setting false changes no field and signals
    // nothing, yet false must still be written.
    if (!holds(name, QVariant::fromValue(value))) write(name, QVariant::fromValue(value));
    // Comes last, so that a slot finds the new value in both the field and the store.
    if (isChange) emit(this->*changed)();
}

void AppSettings::setLibraryRootPath(const QString& value) {
    assign(libraryRootPath_, value, key::libraryRootPath, &AppSettings::libraryRootPathChanged);
}
void AppSettings::setAutoImportOnLaunch(bool value) {
    assign(autoImportOnLaunch_, value, key::autoImportOnLaunch, &AppSettings::autoImportOnLaunchChanged);
}
void AppSettings::setTrashOriginalsAfterImport(bool value) {
    assign(trashOriginalsAfterImport_, value, key::trashOriginalsAfterImport,
           &AppSettings::trashOriginalsAfterImportChanged);
}
void AppSettings::setAutoFileEnabled(bool value) {
    assign(autoFileEnabled_, value, key::autoFileEnabled, &AppSettings::autoFileEnabledChanged);
}
void AppSettings::setAutoFileThreshold(double value) {
    assign(autoFileThreshold_, value, key::autoFileThreshold, &AppSettings::autoFileThresholdChanged);
}
void AppSettings::setRequireClearWinner(bool value) {
    assign(requireClearWinner_, value, key::requireClearWinner, &AppSettings::requireClearWinnerChanged);
}
void AppSettings::setAutoFileMargin(double value) {
    assign(autoFileMargin_, value, key::autoFileMargin, &AppSettings::autoFileMarginChanged);
}
void AppSettings::setAutoOCREnabled(bool value) {
    assign(autoOCREnabled_, value, key::autoOCREnabled, &AppSettings::autoOCREnabledChanged);
}
void AppSettings::setKeepOCROriginal(bool value) {
    assign(keepOCROriginal_, value, key::keepOCROriginal, &AppSettings::keepOCROriginalChanged);
}
void AppSettings::setOcrOnLaunch(bool value) {
    assign(ocrOnLaunch_, value, key::ocrOnLaunch, &AppSettings::ocrOnLaunchChanged);
}
void AppSettings::setLastBackupFolder(const QString& value) {
    assign(lastBackupFolder_, value, key::lastBackupFolder, &AppSettings::lastBackupFolderChanged);
}

void AppSettings::setLegacySourceAppPath(const QString& value) {
    assign(legacySourceAppPath_, value, key::legacySourceAppPath, &AppSettings::legacySourceAppPathChanged);
}
void AppSettings::setOcrLanguageSetting(const QString& value) {
    assign(ocrLanguageSetting_, value, key::ocrLanguages, &AppSettings::ocrLanguageSettingChanged);
}

void AppSettings::setLastImportAt(std::optional<double> value) {
    // Comparing the optionals treats absent and present as different, so clearing a time signals
    // as well.
    const bool isChange = lastImportAt_ != value;
    lastImportAt_ = value;
    if (isChange) emit lastImportAtChanged();
    // While a library of this run only is open, the time stays in memory.
    if (runtimeLibraryRootPath_) return;
    // No check for positive times happens here; the constructor does that when loading.
    if (value) {
        if (!holds(key::lastImportAt, *value)) write(key::lastImportAt, *value);
    } else if (defaults_->contains(key::lastImportAt)) {
        // The invalid QVariant makes write() remove the key; the check above avoids rewriting the
        // file when there is nothing to remove.
        write(key::lastImportAt, QVariant());
    }
}

// An empty text set for this run still wins over the saved folder, so importFolderPath() is then
// empty and ensureImportFolder() throws.
QString AppSettings::libraryRoot() const { return runtimeLibraryRootPath_.value_or(libraryRootPath_); }

QString AppSettings::importFolderPath() const {
    const QString root = libraryRoot();
    if (root.isEmpty()) return {};
    return ImportFolder::of(root);
}

QString AppSettings::legacySourceAppName() const {
    // Cleaning first drops a trailing slash, which would otherwise leave an empty last component:
    // "/opt/Alt.app/" gives "Alt.app", and "Alt" once the extension is cut.
    QString name = QDir::cleanPath(legacySourceAppPath_).section(QLatin1Char('/'), -1);
    // A path such as "./" cleans to ".", which names no application.
    if (legacySourceAppPath_.isEmpty() || name == QLatin1String(".")) return {};
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes, so "a.b.c" becomes "a.b"; a dot at position 0 is kept, so
    // ".alt" does not end up empty.
    if (dot > 0) name.truncate(dot);
    return name;
}

QStringList AppSettings::ocrLanguageCodes(const QString& setting) {
    if (setting == QLatin1String("de")) return {QStringLiteral("de-DE")};
    if (setting == QLatin1String("en")) return {QStringLiteral("en-US")};
    // Also the answer for an empty or unknown setting, so the list is never empty.
    return {QStringLiteral("de-DE"), QStringLiteral("en-US")};
}

QString AppSettings::ensureImportFolder() {
    if (libraryRoot().isEmpty()) throw LibraryLocationError::noLibraryConfigured();
    return ImportFolder::ensure(libraryRoot());
}

void AppSettings::touchImportDate() {
    // Dividing by a floating-point number keeps the milliseconds: 1500 ms becomes 1.5 s, not 1.
    setLastImportAt(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

}  // namespace tessora
