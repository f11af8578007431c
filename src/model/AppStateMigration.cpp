// The migration control: choosing the previously used application, the migration sheet's state, the
// run in the background with its progress, and the undo of the last migration.
//
// A migration has its own state and cancellation flag, so it runs beside an import, the OCR queue or a
// backup; only a second migration waits for the first to end. Its report belongs to the library it ran
// in: after a switch of library the undo is refused, since the ids it names would be other documents
// there. The undo keeps every group that still holds something the migration did not bring: a document
// outside the trash in the group or below it, or a group the user made below it.
#include <QThread>
#include <unordered_set>

#include "migration/LegacyImportService.h"
#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/ClosingStop.h"
#include "model/ModelTasks.h"

namespace tessora {

namespace {

const QString applicationsFolder = QStringLiteral("/usr/share/applications");

// Deletes each of the migration's groups that holds nothing but what the migration brought.
void removeMigratedFolders(Library& library, const std::vector<qint64>& created) {
    const std::unordered_set<qint64> createdSet(created.begin(), created.end());
    for (auto id = created.rbegin(); id != created.rend(); ++id) {
        try {
            // Looked at and deleted in one transaction, so that nothing filed meanwhile by an import
            // running beside us is taken for empty.
            library.db().transaction([&] {
                const std::vector<Library::FolderContent> subtree = library.folderSubtree(*id);
                if (subtree.empty()) return;  // gone already, with a group above it
                for (const Library::FolderContent& group : subtree)
                    if (!createdSet.contains(group.id) || group.documentsOutsideTrash > 0) return;
                library.deleteFolder(*id);
            });
        } catch (const std::exception&) {
            // Skipped: the group stays.
        }
    }
}

}  // namespace

void AppState::chooseLegacySourceApp() {
    Q_ASSERT(QThread::currentThread() == thread());
    PlatformPanels::OpenPanel panel;
    panel.canChooseFiles = true;
    panel.canChooseFolders = false;
    panel.allowsMultipleSelection = false;
    panel.message =
        QStringLiteral("Bitte wählen Sie die bisherige App aus, aus der die Daten übernommen werden sollen.");
    panel.prompt = QStringLiteral("Auswählen");
    panel.startFolder = applicationsFolder;
    panel.nameFilters = {QStringLiteral("Programme (*.desktop)")};
    const QStringList chosen = panels_->runOpenPanel(panel);
    if (chosen.isEmpty()) return;
    settings_->setLegacySourceAppPath(chosen.front());
    setMigrationError(std::nullopt);
}

void AppState::prepareLegacyImport() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!migrationActive_) {
        setMigrationReport(std::nullopt);
        setMigrationError(std::nullopt);
        setMigrationCompleted(0);
        setMigrationTotal(0);
        setMigrationStatus(QString());
    }
    setShowMigrationSheet(true);
}

void AppState::startLegacyImport() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || migrationActive_) return;
    const QString sourceAppName = settings_->legacySourceAppName();
    if (sourceAppName.isEmpty()) {
        setShowMigrationSheet(true);
        return;
    }
    setMigrationActive(true);
    setMigrationStatus(QStringLiteral("Die bisherige App wird gelesen …"));
    setMigrationCompleted(0);
    setMigrationTotal(0);
    setMigrationReport(std::nullopt);
    setMigrationError(std::nullopt);
    setShowMigrationSheet(true);
    migration_.migrationFlag = std::make_shared<CancellationFlag>();
    runLegacyImport(sourceAppName);
}

// Starts the run of a migration of `sourceAppName` into the open library.
void AppState::runLegacyImport(const QString& sourceAppName) {
    const LibraryPtr library = library_;
    const CancellationFlagPtr flag = migration_.migrationFlag;
    const QPointer<QObject> self(this);
    const QString script =
        migration_.script.isEmpty() ? LegacyImportService::defaultScriptPath() : migration_.script;
    // The closing stops even the script or the record under way.
    const ClosingStop closing(*this);
    runInBackground(
        TaskPriority::userInitiated, TaskLength::run, this,
        [library, flag, self, script, sourceAppName, closing,
         clock = clock_]() -> std::variant<MigrationReport, QString> {
            // Each phase reaches the model as a small call of its own; one arriving after its run
            // has ended changes nothing.
            const auto progress = [self, flag](const MigrationPhase& phase) {
                postToGuiThread(self, [self, flag, phase] {
                    auto* model = static_cast<AppState*>(self.data());
                    if (model->migration_.migrationFlag == flag) model->apply(phase);
                });
            };
            try {
                LegacyImportService service(library, script, *clock);
                return service.run(
                    sourceAppName, progress, [flag] { return flag->cancelled(); }, closing);
            } catch (const std::exception& error) {
                // A MigrationError's text, or whatever else stopped the run, so that the model never
                // stays busy with a run that is gone.
                return describe(error);
            }
        },
        [this, library = std::weak_ptr<Library>(library),
         closing](std::variant<MigrationReport, QString> outcome) {
            closing.end();
            finishLegacyImport(library, std::move(outcome));
        });
}

// Shows the outcome of a migration run in `library`: its report, or its error text; the reload,
// the rebuild and the toast only while `library` is still the open one.
void AppState::finishLegacyImport(const std::weak_ptr<Library>& library,
                                  std::variant<MigrationReport, QString> outcome) {
    setMigrationActive(false);
    migration_.migrationFlag.reset();
    if (auto* error = std::get_if<QString>(&outcome)) {
        setMigrationError(std::move(*error));
        return;
    }
    const MigrationReport& report = std::get<MigrationReport>(outcome);
    const QString summary = report.summary();
    const Toast::Outcome told = report.failed > 0 ? Toast::Outcome::failures : Toast::Outcome::succeeded;
    setMigrationStatus(QStringLiteral("Fertig"));
    migration_.reportLibrary = library;
    setMigrationReport(std::move(std::get<MigrationReport>(outcome)));
    // The sheet shows the report; the lists and the toast belong to the library it ran in, which a
    // closing (also a switch to another library) may have ended meanwhile.
    if (!isOpen(*this, library)) return;
    reloadAll();
    rebuildModel();
    showToast(summary, false, told);
}

void AppState::apply(const MigrationPhase& phase) {
    Q_ASSERT(QThread::currentThread() == thread());
    switch (phase.kind) {
        case MigrationPhase::Kind::reading:
            setMigrationStatus(QStringLiteral("Die Datenbank der bisherigen App wird gelesen …"));
            break;
        case MigrationPhase::Kind::parsing:
            setMigrationStatus(QStringLiteral("Dokumente werden vorbereitet …"));
            break;
        case MigrationPhase::Kind::importing:
            setMigrationCompleted(phase.completed);
            setMigrationTotal(phase.total);
            setMigrationStatus(phase.name.isEmpty()
                                   ? QStringLiteral("Dokumente werden übernommen …")
                                   : QStringLiteral("Übernehme „") + phase.name + QStringLiteral("“"));
            break;
    }
}

void AppState::undoLastMigration() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || !migrationReport_ || migrationReport_->importedIDs.empty()) return;
    if (!isOpen(*this, migration_.reportLibrary)) {
        setErrorMessage(
            QStringLiteral("Die letzte Übernahme gehört zu einer anderen Bibliothek und kann "
                           "hier nicht rückgängig gemacht werden."));
        return;
    }
    Library& library = *library_;
    for (const qint64 id : migrationReport_->importedIDs) {
        try {
            library.trash(id);
        } catch (const std::exception&) {
            // Skipped: the document stays where it is.
        }
    }
    removeMigratedFolders(library, migrationReport_->createdFolderIDs);

    setMigrationReport(std::nullopt);
    migration_.reportLibrary.reset();
    reloadAll();
    rebuildModel();
    showToast(QStringLiteral("Übernahme rückgängig gemacht."), false);
}

}  // namespace tessora
