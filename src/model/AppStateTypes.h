#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "import/ImportClock.h"
#include "import/ImportFolderWatcher.h"
#include "import/ImportFollowUp.h"
#include "migration/MigrationRecords.h"
#include "model/ModelTimings.h"
#include "model/ModelValues.h"
#include "model/PlatformPanels.h"
#include "model/TaskHandle.h"
#include "ocr/SearchablePDF.h"
#include "storage/AppSettings.h"
#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"
#include "storage/FolderRecords.h"
#include "storage/Library.h"
#include "storage/LibraryLocation.h"
#include "text/Classifier.h"

namespace tessora {

// The names of the application model's value types. AppState derives from this struct for these names
// alone, so that they are AppState's own (AppState::LibraryPtr, AppState::Dependencies, …) while its
// header holds the model; the struct holds no data and no code runs in it.
struct AppStateTypes {
    using SidebarItem = tessora::SidebarItem;

    // Value types of the properties (class-scope names, also used by the change signals' readers).
    using LibraryPtr = std::shared_ptr<Library>;
    using ClassifierPtr = std::shared_ptr<Classifier>;
    using FollowUpPtr = std::shared_ptr<ImportFollowUp>;
    using SettingsPtr = std::unique_ptr<AppSettings>;
    struct DeleteLater {
        void operator()(QObject* object) const { object->deleteLater(); }
    };
    using WatcherPtr = std::unique_ptr<ImportFolderWatcher, DeleteLater>;
    using OptionalText = std::optional<QString>;
    using OptionalID = std::optional<qint64>;
    using OptionalTask = std::optional<TaskHandle>;
    using OptionalSidebarItem = std::optional<SidebarItem>;
    using OptionalToast = std::optional<Toast>;
    using OptionalImportState = std::optional<ImportState>;
    using OptionalOCRState = std::optional<OCRState>;
    using OptionalFilingUndo = std::optional<FilingUndo>;
    using OptionalTrashUndo = std::optional<TrashUndo>;
    using OptionalUndoableCommand = std::optional<UndoableCommand>;
    using OptionalMigrationReport = std::optional<MigrationReport>;
    using SetupCheckCache = std::optional<std::pair<QString, LibraryLocationCheck>>;
    using DocumentIDs = QSet<qint64>;
    using IDList = std::vector<qint64>;
    using Documents = std::vector<LibraryDocument>;
    using SearchHits = std::vector<SearchHit>;
    using FolderNodes = std::vector<FolderNode>;
    using Folders = std::vector<LibraryFolder>;
    using FolderPaths = QHash<qint64, QString>;
    using TagCounts = std::vector<TagCount>;
    using FilingRules = std::vector<FilingRule>;
    using SuggestionCache = QHash<qint64, ClassificationResult>;
    using DuplicateGroups = std::vector<DuplicateGroup>;
    using FolderPickerHandler = std::function<void(qint64 folderID)>;

    // What the model is made with. The application passes its panels and keeps the other defaults;
    // tests pass a private settings file, scripted panels and shorter timings.
    struct Dependencies {
        std::shared_ptr<PlatformPanels> panels;  // required
        SettingsPtr settings;                    // absent: the settings on the standard store
        ModelTimings timings;
        // The migration's export script; empty: the one shipped with the application.
        QString migrationScript;
        // The time of the import runs, the follow-up checks and the migration's imports; absent: the
        // system's clock.
        std::shared_ptr<const ImportClock> clock;
        SearchablePDF::detail::Recognizer recognizePage;  // the OCR of a rendered page; absent: Tesseract
    };
};

}  // namespace tessora
