// The import folder of a library: an entry named "Import" that is no folder keeps neither the library
// from opening nor its import folder from being named, with what is in its way and what to do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>

#include "platform/Paths.h"
#include "storage/AppSettings.h"
#include "storage/Library.h"
#include "support/TempDir.h"

using namespace tessora;
using tessora::test::TempDir;

namespace {

QString quoted(const QString& path) { return "„" + paths::abbreviatedHome(path) + "“"; }

TEST(ImportFolder, AnEntryInItsPlaceIsNamedAndTheLibraryOpensAllTheSame) {
    const QString remedy =
        "Alles andere in der Bibliothek funktioniert weiter. Bitte entfernen Sie „Import“ aus dem "
        "Bibliotheksordner oder benennen Sie es um und wählen Sie dann „Importordner jetzt prüfen“; tessora "
        "legt den Importordner dann neu an.";
    struct Case {
        const char* name;
        // Puts the entry in the place of the import folder `import`; `elsewhere` is a folder beside the
        // library.
        std::function<void(const QString& import, const QString& elsewhere)> make;
        QString inPlace;  // what the text says, with "%1" for the folder beside the library
    };
    for (const Case& c : {
             Case{"a file",
                  [](const QString& import, const QString&) {
                      QFile file(import);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                  },
                  "An seiner Stelle liegt eine Datei"},
             Case{"a link to nothing",
                  [](const QString& import, const QString& elsewhere) {
                      ASSERT_TRUE(QFile::link(elsewhere + "/Scanner", import));
                  },
                  "An seiner Stelle liegt eine Verknüpfung, deren Ziel „%1/Scanner“ es nicht gibt"},
             Case{"a link that leads back to itself",
                  [](const QString& import, const QString&) { ASSERT_TRUE(QFile::link(import, import)); },
                  "An seiner Stelle liegt eine Verknüpfung, die im Kreis auf sich selbst verweist"},
             Case{"a link to a file",
                  [](const QString& import, const QString& elsewhere) {
                      QFile file(elsewhere + "/notiz.txt");
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                      ASSERT_TRUE(QFile::link(elsewhere + "/notiz.txt", import));
                  },
                  "An seiner Stelle liegt eine Verknüpfung, deren Ziel „%1/notiz.txt“ kein Ordner ist"},
         }) {
        TempDir dir;
        const QString root = dir.file("Bibliothek");
        const QString elsewhere = dir.file("Anderswo");
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        {
            Library made(root);
            DocumentDraft draft;
            draft.uuid = "0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9";
            draft.name = draft.filename = "Brief";
            made.addDocument(draft, {}, 0);
        }
        paths::removeTree(root + "/Import");
        c.make(root + "/Import", elsewhere);

        std::unique_ptr<Library> opened;
        try {
            opened = std::make_unique<Library>(root);
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
            continue;
        }
        EXPECT_EQ(opened->importURL(), root + "/Import") << c.name;
        EXPECT_EQ(opened->counts().all, 1) << c.name;

        AppSettings settings(std::make_unique<QSettings>(dir.file("settings.ini"), QSettings::IniFormat));
        settings.setLibraryRootPath(root);
        try {
            settings.ensureImportFolder();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const UserError& error) {
            EXPECT_EQ(error.errorDescription(),
                      "Der Importordner " + quoted(root + "/Import") + " ist nicht verwendbar: " +
                          QString(c.inPlace).replace("%1", paths::abbreviatedHome(elsewhere)) + ". " + remedy)
                << c.name;
        }

        // Once the entry is out of the way, the import folder is made again.
        paths::removeTree(root + "/Import");
        EXPECT_EQ(settings.ensureImportFolder(), root + "/Import") << c.name;
        EXPECT_TRUE(paths::isDirectory(root + "/Import")) << c.name;
    }
}

}  // namespace
