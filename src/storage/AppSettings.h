#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tessora {

// The user's settings for the whole application, kept in a settings store, plus the library folder
// given for this run only. Defaults live here and are never written to the store; every setter writes
// its value to the store unless the store already holds it, and each property signals only when its value
// really changed. A store whose file cannot be written is told of through SettingsWrites. Used from
// the GUI thread only.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString libraryRootPath READ libraryRootPath WRITE setLibraryRootPath NOTIFY libraryRootPathChanged)
    Q_PROPERTY(bool autoImportOnLaunch READ autoImportOnLaunch WRITE setAutoImportOnLaunch NOTIFY
                   autoImportOnLaunchChanged)
    Q_PROPERTY(bool trashOriginalsAfterImport READ trashOriginalsAfterImport WRITE
                   setTrashOriginalsAfterImport NOTIFY trashOriginalsAfterImportChanged)
    Q_PROPERTY(
        bool autoFileEnabled READ autoFileEnabled WRITE setAutoFileEnabled NOTIFY autoFileEnabledChanged)
    Q_PROPERTY(double autoFileThreshold READ autoFileThreshold WRITE setAutoFileThreshold NOTIFY
                   autoFileThresholdChanged)
    Q_PROPERTY(bool requireClearWinner READ requireClearWinner WRITE setRequireClearWinner NOTIFY
                   requireClearWinnerChanged)
    Q_PROPERTY(double autoFileMargin READ autoFileMargin WRITE setAutoFileMargin NOTIFY autoFileMarginChanged)
    Q_PROPERTY(
        std::optional<double> lastImportAt READ lastImportAt WRITE setLastImportAt NOTIFY lastImportAtChanged)
    Q_PROPERTY(bool autoOCREnabled READ autoOCREnabled WRITE setAutoOCREnabled NOTIFY autoOCREnabledChanged)
    Q_PROPERTY(
        bool keepOCROriginal READ keepOCROriginal WRITE setKeepOCROriginal NOTIFY keepOCROriginalChanged)
    Q_PROPERTY(bool ocrOnLaunch READ ocrOnLaunch WRITE setOcrOnLaunch NOTIFY ocrOnLaunchChanged)
    Q_PROPERTY(QString legacySourceAppPath READ legacySourceAppPath WRITE setLegacySourceAppPath NOTIFY
                   legacySourceAppPathChanged)
    Q_PROPERTY(QString ocrLanguageSetting READ ocrLanguageSetting WRITE setOcrLanguageSetting NOTIFY
                   ocrLanguageSettingChanged)
    Q_PROPERTY(QString importFolderPath READ importFolderPath NOTIFY libraryRootPathChanged)
    Q_PROPERTY(QString legacySourceAppName READ legacySourceAppName NOTIFY legacySourceAppPathChanged)
    Q_PROPERTY(QStringList ocrLanguageCodes READ ocrLanguageCodes NOTIFY ocrLanguageSettingChanged)

public:
    // The application's store: an INI file in the user's configuration folder.
    static std::unique_ptr<QSettings> standardStore();
    // The defaults answering for keys the store does not hold.
    static const QVariantMap& registeredDefaults();

    explicit AppSettings(std::unique_ptr<QSettings> store = standardStore(), QObject* parent = nullptr);
    ~AppSettings() override;

    QSettings& store() const { return *defaults_; }

    QString libraryRootPath() const { return libraryRootPath_; }
    void setLibraryRootPath(const QString& value);
    // The library folder of this run only; neither stored nor signalled.
    std::optional<QString> runtimeLibraryRootPath() const { return runtimeLibraryRootPath_; }
    void setRuntimeLibraryRootPath(const std::optional<QString>& value) { runtimeLibraryRootPath_ = value; }
    bool autoImportOnLaunch() const { return autoImportOnLaunch_; }
    void setAutoImportOnLaunch(bool value);
    bool trashOriginalsAfterImport() const { return trashOriginalsAfterImport_; }
    void setTrashOriginalsAfterImport(bool value);
    bool autoFileEnabled() const { return autoFileEnabled_; }
    void setAutoFileEnabled(bool value);
    double autoFileThreshold() const { return autoFileThreshold_; }
    void setAutoFileThreshold(double value);
    bool requireClearWinner() const { return requireClearWinner_; }
    void setRequireClearWinner(bool value);
    double autoFileMargin() const { return autoFileMargin_; }
    void setAutoFileMargin(double value);
    // Seconds since 1970 of the last finished import run. Stored only while no library of this run
    // only is set.
    std::optional<double> lastImportAt() const { return lastImportAt_; }
    void setLastImportAt(std::optional<double> value);
    bool autoOCREnabled() const { return autoOCREnabled_; }
    void setAutoOCREnabled(bool value);
    bool keepOCROriginal() const { return keepOCROriginal_; }
    void setKeepOCROriginal(bool value);
    bool ocrOnLaunch() const { return ocrOnLaunch_; }
    void setOcrOnLaunch(bool value);
    QString legacySourceAppPath() const { return legacySourceAppPath_; }
    void setLegacySourceAppPath(const QString& value);
    // The folder the last backup was made in (stored under "lastBackupFolder"; empty before the first).
    QString lastBackupFolder() const { return lastBackupFolder_; }
    void setLastBackupFolder(const QString& value);
    // "de-en", "de" or "en"; stored under "ocrLanguages".
    QString ocrLanguageSetting() const { return ocrLanguageSetting_; }
    void setOcrLanguageSetting(const QString& value);

    // The library folder: the one of this run when set, even empty, else the saved one.
    QString libraryRoot() const;
    // "Import" inside the library folder; the empty text when that folder is the empty text.
    QString importFolderPath() const;
    // The previously used application's name: the last path component without its extension.
    QString legacySourceAppName() const;
    // ["de-DE"] for "de", ["en-US"] for "en", both for "de-en" and any other value.
    QStringList ocrLanguageCodes() const { return ocrLanguageCodes(ocrLanguageSetting_); }
    // The same for any value of the language setting.
    static QStringList ocrLanguageCodes(const QString& setting);

    // Creates the import folder with any missing parents (default mode) and returns its path. Throws
    // LibraryLocationError::noLibraryConfigured without a library folder, FileSystemError when the
    // folder cannot be created.
    QString ensureImportFolder();
    // Sets lastImportAt to now.
    void touchImportDate();

signals:
    void libraryRootPathChanged();
    void autoImportOnLaunchChanged();
    void trashOriginalsAfterImportChanged();
    void autoFileEnabledChanged();
    void autoFileThresholdChanged();
    void requireClearWinnerChanged();
    void autoFileMarginChanged();
    void lastImportAtChanged();
    void autoOCREnabledChanged();
    void keepOCROriginalChanged();
    void ocrOnLaunchChanged();
    void legacySourceAppPathChanged();
    void ocrLanguageSettingChanged();
    void lastBackupFolderChanged();

private:
    template <typename T>
    void assign(T& field, const T& value, const QString& key, void (AppSettings::*changed)());
    QVariant read(const QString& key) const;
    // Stores the value under the key, or removes the key for an invalid value.
    void write(const QString& key, const QVariant& value);
    bool holds(const QString& key, const QVariant& value) const;

    std::unique_ptr<QSettings> defaults_;
    QString libraryRootPath_;
    std::optional<QString> runtimeLibraryRootPath_;
    bool autoImportOnLaunch_ = false;
    bool trashOriginalsAfterImport_ = false;
    bool autoFileEnabled_ = false;
    double autoFileThreshold_ = 0;
    bool requireClearWinner_ = false;
    double autoFileMargin_ = 0;
    std::optional<double> lastImportAt_;
    bool autoOCREnabled_ = false;
    bool keepOCROriginal_ = false;
    bool ocrOnLaunch_ = false;
    QString legacySourceAppPath_;
    QString ocrLanguageSetting_;
    QString lastBackupFolder_;
};

}  // namespace tessora
