/*
 * Gathers changed settings stores and writes them together in one queued call. Only the store that
 * finds the list empty posts that call; those handed in before it runs join the same round.
 */
#include "storage/SettingsWrites.h"

#include <QThread>
#include <utility>

namespace tessora {

SettingsWrites& SettingsWrites::instance() {
    // Never destroyed: stores may hand themselves in until the very end of the run.
    static SettingsWrites* const writes = new SettingsWrites;
    return *writes;
}

void SettingsWrites::changed(QSettings& store) {
    Q_ASSERT(QThread::currentThread() == thread());
    for (const QPointer<QSettings>& waiting : std::as_const(waiting_))
        if (waiting == &store) return;
    if (waiting_.isEmpty())
        QMetaObject::invokeMethod(this, &SettingsWrites::writeWaiting, Qt::QueuedConnection);
    waiting_.append(&store);
}

void SettingsWrites::writeWaiting() {
    // Emptied before the loop, so a store handed in meanwhile, say by a receiver of notSaved,
    // posts a new call.
    for (const QPointer<QSettings>& store : std::exchange(waiting_, {})) {
        if (!store) continue;
        store->sync();
        if (store->status() != QSettings::AccessError) continue;
        const QString file = store->fileName();
        if (told_.contains(file)) continue;
        told_.insert(file);
        emit notSaved(file);
    }
}

}  // namespace tessora
