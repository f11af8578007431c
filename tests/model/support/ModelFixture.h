#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "model/AppState.h"
#include "model/support/ScriptedPanels.h"
#include "model/support/Waiting.h"
#include "platform/Uuid.h"
#include "support/TempDir.h"

namespace tessora::test {

// A model made for a test: private settings in the test's folder, scripted panels and short timings.
// openLibrary() gives it a real library in the same folder; the add helpers write documents, groups and
// tags through the library's own operations.
struct ModelFixture : ::testing::Test {
    TempDir dir;
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::unique_ptr<AppState> model = makeModel(testTimings());
    std::shared_ptr<Library> library;

    // The application's durations divided by 20 (a toast lives 350 ms).
    static ModelTimings testTimings() { return ModelTimings().scaled(0.05); }

    std::unique_ptr<AppState> makeModel(const ModelTimings& timings) {
        AppState::Dependencies dependencies;
        dependencies.panels = panels;
        dependencies.settings = std::make_unique<AppSettings>(
            std::make_unique<QSettings>(dir.file(QStringLiteral("settings.ini")), QSettings::IniFormat));
        dependencies.timings = timings;
        return std::make_unique<AppState>(std::move(dependencies));
    }

    ~ModelFixture() override {
        model.reset();
        settleBackgroundWork();
    }

    // Opens the library in the folder "Bibliothek" of the test and activates it.
    Library& openLibrary() {
        const QString root = dir.file(QStringLiteral("Bibliothek"));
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
        const qint64 id = library->addDocument(draft, {}, 0);
        if (document.storedFile)
            library->files().store(dir.write(QStringLiteral("sources/") + draft.uuid, "%PDF-1.4\n%%EOF\n"),
                                   draft.uuid, draft.filename);
        return id;
    }

    qint64 addGroup(const QString& name, std::optional<qint64> parent = std::nullopt) {
        return library->createFolder(name, parent);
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
