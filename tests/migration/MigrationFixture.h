#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

#include "import/FakeClock.h"
#include "support/Printers.h"
#include "migration/LegacyImportService.h"
#include "storage/Library.h"
#include "support/TempDir.h"

namespace tessora {

inline void PrintTo(const MigrationPhase& phase, std::ostream* os) {
    static const char* kinds[] = {"reading", "parsing", "importing"};
    *os << kinds[int(phase.kind)] << '(' << phase.completed << ", " << phase.total << ", \""
        << phase.name.toStdString() << "\")";
}

namespace test {

// A fresh library, a clock for which every file has long settled, and fake export scripts that write a
// given exchange file.
struct MigrationFixture : ::testing::Test {
    TempDir dir;
    std::shared_ptr<Library> library = std::make_shared<Library>(dir.file("Bibliothek"));
    FakeClock clock{1e12};
    std::vector<MigrationPhase> phases;
    int scripts = 0;

    // One record from its first fields, the rest empty.
    static QByteArray record(QStringList fields) {
        while (fields.size() < 12) fields << QString();
        return (fields.join(QChar(0x1E)) + QChar(0x1D) + QLatin1Char('\n')).toUtf8();
    }
    static QString path(const QStringList& levels) { return levels.join(QChar(0x1C)); }

    // A file of the previous program's data.
    QString source(const QString& name, const QByteArray& content) {
        return dir.write("Alt/" + name, content);
    }

    // A script that runs `before`, then writes `exchange` as the exchange file.
    QString fakeScript(const QByteArray& exchange, const QByteArray& before = {}) {
        const QString number = QString::number(++scripts);
        const QString copy = dir.write("export-" + number + ".bin", exchange);
        return dir.write("fake-" + number + ".sh",
                         before + "\ncp '" + copy.toUtf8() + "' \"__OUTPUT_PATH__\"\n");
    }

    MigrationReport run(
        const QString& script, const QString& app = "zotero",
        const LegacyImportService::IsCancelled& isCancelled = [] { return false; }) {
        LegacyImportService service(library, script, clock);
        return service.run(
            app, [this](const MigrationPhase& phase) { phases.push_back(phase); }, isCancelled);
    }

    qint64 documentCount() { return library->db().scalarInt("SELECT COUNT(*) FROM documents").value_or(-1); }
    std::optional<LibraryDocument> bySource(const QString& sourceID) {
        const auto id = library->db().scalarInt(
            "SELECT id FROM documents WHERE source = 'legacy' AND source_id = ?", {sourceID});
        return id ? library->document(*id) : std::nullopt;
    }
};

}  // namespace test
}  // namespace tessora
