#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "import/FakeClock.h"
#include "model/AppState.h"
#include "model/support/ScriptedPanels.h"
#include "model/support/Waiting.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"
#include "support/TempDir.h"

namespace tessora::test {

// A model made for a test: private settings in the test's folder, scripted panels, short timings, and
// for its migrations an export script in the test's folder and a clock of the test.
// openLibrary() gives it a real library in the same folder; the add helpers write documents, groups and
// tags through the library's own operations.
struct ModelFixture : ::testing::Test {
    TempDir dir;
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    // The clock of the migration's imports: every file has long settled.
    std::shared_ptr<FakeClock> fakeClock = std::make_shared<FakeClock>(1e12);
    // The model's clock of imports and follow-up checks; unless a test sets another one, every file has
    // long settled.
    std::shared_ptr<const ImportClock> importClock = fakeClock;
    std::unique_ptr<AppState> model = makeModel(testTimings());
    std::shared_ptr<Library> library;

    // The application's durations divided by 20 (a toast lives 350 ms).
    static ModelTimings testTimings() { return ModelTimings().scaled(0.05); }

    // `adjust` may change the dependencies before the model is made (a clock, a page recogniser).
    std::unique_ptr<AppState> makeModel(const ModelTimings& timings,
                                        const std::function<void(AppState::Dependencies&)>& adjust = {}) {
        AppState::Dependencies dependencies;
        dependencies.panels = panels;
        const QString settingsFile = dir.file(QStringLiteral("settings.ini"));
        const bool firstModel = !QFile::exists(settingsFile);
        dependencies.settings =
            std::make_unique<AppSettings>(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
        // The launch tasks would act on a test's documents behind its back; a test that wants them
        // turns them on.
        if (firstModel) {
            dependencies.settings->setAutoImportOnLaunch(false);
            dependencies.settings->setOcrOnLaunch(false);
        }
        dependencies.timings = timings;
        dependencies.migrationScript = migrationScript();
        dependencies.clock = importClock;
        if (adjust) adjust(dependencies);
        return std::make_unique<AppState>(std::move(dependencies));
    }

    ~ModelFixture() override {
        model.reset();
        settleBackgroundWork();
        if (madeLegacyLibrary) paths::removeTree(LibraryLocation::legacyURL());
    }

    // The export script the model's migrations run; a test writes it before it starts one.
    QString migrationScript() const { return dir.file(QStringLiteral("export.sh")); }

    // A library made in `root` and closed again, with `documents` inbox documents without stored files.
    QString makeClosedLibrary(const QString& root, int documents = 1) {
        Library made(root);
        for (int i = 0; i < documents; ++i) {
            DocumentDraft draft;
            draft.uuid = uuid::newText();
            draft.name = draft.filename = QStringLiteral("Brief %1").arg(i + 1);
            made.addDocument(draft, {}, 0);
        }
        return made.rootURL();
    }

    // The same at the old default location of the library, removed again when the test ends.
    QString makeLegacyLibrary(int documents = 1) {
        madeLegacyLibrary = true;
        return makeClosedLibrary(LibraryLocation::legacyURL(), documents);
    }
    bool madeLegacyLibrary = false;

    // Appends the message of every toast the model shows from now on.
    void recordToasts(QStringList& messages) {
        QObject::connect(model.get(), &AppState::toastChanged, model.get(), [this, &messages] {
            if (model->toast()) messages << model->toast()->message;
        });
    }

    // Waits until the opening that the model runs in the background (if any) has ended: activated, or
    // failed with its message; whether it ended in time.
    bool openingEnds() {
        return waitUntil([&] { return !model->libraryOpening(); });
    }

    // Opens the library in the folder `name` of the test and activates it.
    Library& openLibrary(const QString& name = QStringLiteral("Bibliothek")) {
        const QString root = dir.file(name);
        library = std::make_shared<Library>(root);
        model->activate(library, root, true);
        return *library;
    }

    // A document to add; the text's length becomes its character count.
    struct Document {
        QString name = QStringLiteral("Dokument");
        DocumentState state = DocumentState::inbox;
        std::optional<qint64> folder{};
        QStringList tags{};
        QString text{};
        double addedAt = 1000;
        QString ext = QStringLiteral("pdf");
        bool storedFile = true;  // a small file in the file store
        QByteArray file{};       // the stored file's bytes; empty: a small file that is no readable PDF
        qint64 pageCount = 0;
        bool flagged = false;
        TermCounts terms{};  // its term features, what the classifier learns from and classifies
        std::optional<QString> contentHash{};
    };

    qint64 addDocument(const Document& document) {
        DocumentDraft draft;
        draft.uuid = uuid::newText();
        draft.name = document.name;
        draft.filename = document.name + QLatin1Char('.') + document.ext;
        draft.ext = document.ext;
        draft.folderID = document.folder;
        draft.state = document.state;
        draft.addedAt = draft.modifiedAt = document.addedAt;
        draft.text = document.text;
        draft.tags = document.tags;
        draft.pageCount = document.pageCount;
        draft.flagged = document.flagged;
        draft.contentHash = document.contentHash;
        const qint64 id = library->addDocument(draft, document.terms, 0);
        if (document.storedFile)
            library->files().store(
                dir.write(QStringLiteral("sources/") + draft.uuid,
                          document.file.isEmpty() ? QByteArray("%PDF-1.4\n%%EOF\n") : document.file),
                draft.uuid, draft.filename);
        return id;
    }

    qint64 addGroup(const QString& name, std::optional<qint64> parent = std::nullopt) {
        return library->createFolder(name, parent);
    }

    // Asks for a classifier rebuild and waits until it is published (or found no training data).
    void rebuildAndWait() {
        model->rebuildModel();
        ASSERT_TRUE(waitUntil([&] { return !model->isBuildingModel(); }));
        settleBackgroundWork();
    }

    // Where the document's stored file lies (whether it exists or not).
    QString storedPath(qint64 id) {
        const LibraryDocument document = *library->document(id);
        return library->files().url(document.uuid, document.filename);
    }
    // Gives the document's stored file these bytes.
    void storeContent(qint64 id, const QByteArray& bytes) {
        const LibraryDocument document = *library->document(id);
        library->files().store(dir.write(QStringLiteral("sources/") + document.uuid, bytes), document.uuid,
                               document.filename);
    }
};

}  // namespace tessora::test
