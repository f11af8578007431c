#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>

namespace tessora {

// The writes of the program's settings files. A settings store writes its file a moment after a
// change, from the event loop, and says nothing when it cannot: every change would then be gone at the
// next start without a word. A store that changed is handed in here; it is written once the events
// posted so far have been handled, and the first time a file cannot be written notSaved() names it,
// once per file for the whole run (the changes stay in the store's memory, and a later write that
// succeeds saves them). One instance for the process; GUI thread only.
class SettingsWrites : public QObject {
    Q_OBJECT

public:
    static SettingsWrites& instance();

    // Writes `store` soon and tells when its file could not be written; a store already waiting for
    // its write waits once. Without an event loop nothing happens until there is one.
    void changed(QSettings& store);

signals:
    // The file could not be written: its path, as the store names it.
    void notSaved(const QString& file);

private:
    SettingsWrites() = default;
    void writeWaiting();

    QList<QPointer<QSettings>> waiting_;
    QSet<QString> told_;
};

}  // namespace tessora
