#pragma once

#include "migration/MigrationFixture.h"
#include "model/support/ModelFixture.h"

namespace tessora::test {

// A model whose migrations run a fake export script of the test: the script writes an exchange file of
// records the test makes, and may wait for the test's go-ahead first.
struct MigrationModelFixture : ModelFixture {
    int exports = 0;

    // The export script: runs `before`, then writes `exchange` as the exchange file.
    void writeExport(const QByteArray& exchange, const QByteArray& before = {}) {
        const QString copy = dir.write("exchange-" + QString::number(++exports) + ".bin", exchange);
        dir.write("export.sh", before + "\ncp '" + copy.toUtf8() + "' \"__OUTPUT_PATH__\"\n");
    }
    // Shell lines that wait (at most 10 s) until release() is called.
    QByteArray waitForRelease() const {
        const QByteArray gate = dir.file("gate").toUtf8();
        return "i=0; while [ ! -e '" + gate + "' ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done";
    }
    void release() { dir.write("gate", ""); }

    // A record of a file with its own content, in the group path `levels`.
    QByteArray record(const QString& id, const QString& name, const QStringList& levels = {}) {
        const QString file = dir.write("Alt/" + id + ".txt", ("Inhalt von " + id).toUtf8());
        return MigrationFixture::record({id, name, name + ".txt", MigrationFixture::path(levels), file});
    }

    void chooseApp(const QString& path = "/usr/share/applications/org.zotero.Zotero.desktop") {
        model->settings()->setLegacySourceAppPath(path);
    }
    // Starts a migration and waits for its end.
    void migrate() {
        model->startLegacyImport();
        ASSERT_TRUE(model->migrationActive());
        ASSERT_TRUE(waitUntil([&] { return !model->migrationActive(); }));
        settleBackgroundWork();
    }
};

}  // namespace tessora::test
