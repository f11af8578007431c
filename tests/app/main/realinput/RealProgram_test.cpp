// The real program (the scenario program, whose scenarios here make no input of their own) on an X server
// of its own under openbox, driven from outside by real keys and clicks (xdotool), as a user drives it:
// Strg+Z undoes in the order of doing, and a file chosen while the library folder is gone is named, waits
// for that library and comes into it once the folder is back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/main/endtoend/ScenarioProgram.h"
#include "app/main/realinput/RealInput.h"
#include "support/PDFFixtures.h"
#include "support/Printers.h"
#include "support/TempDir.h"

namespace tessora::test {
namespace {

// The longest the test waits for the program's answer to one of its keys.
constexpr int answerLimitMs = 20000;

struct Point {
    int x = 0;
    int y = 0;
};

// The row of the document in a line "rows <name> <x> <y> | …"; absent when it lists none of that name.
std::optional<Point> rowOf(const QString& rows, const QString& name) {
    for (const QString& row : rows.split(" | ")) {
        const QStringList parts = row.split(' ');
        if (parts.size() == 3 && parts[0] == name) return Point{parts[1].toInt(), parts[2].toInt()};
    }
    return std::nullopt;
}

struct RealProgramTest : ::testing::Test {
    std::unique_ptr<RealInput::WindowManager> manager;
    TempDir dir;

    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariable("DISPLAY").isEmpty()) << "run under xvfb-run";
        manager = std::make_unique<RealInput::WindowManager>();
        ASSERT_TRUE(manager->running()) << "openbox";
    }

    QString letter(const QString& name, const QStringList& lines) {
        return dir.write(name + ".pdf", textPagesPDF({letterPage(lines)}));
    }

    // Clicks the row of the document in the next "rows" line of the program.
    void clickRow(Program& program, const QString& name) {
        const std::optional<QString> rows = program.lineStartingWith("rows ", answerLimitMs);
        ASSERT_TRUE(rows) << program.report();
        const std::optional<Point> row = rowOf(*rows, name);
        ASSERT_TRUE(row) << rows->toStdString();
        ASSERT_TRUE(RealInput::clickAt(row->x, row->y));
    }
};

// File "stromrechnung", trash "mietvertrag", trash "gehalt", then Strg+Z twice: the two trashings come back,
// the later first, and the filing stays; the Bearbeiten menu names what Strg+Z undoes next.
TEST_F(RealProgramTest, StrgZTwiceBringsBothTrashingsBackAndLeavesTheFiling) {
    const QStringList files{letter("stromrechnung", {"Stromrechnung der Stadtwerke", "Kundennummer 4711"}),
                            letter("mietvertrag", {"Mietvertrag fuer die Wohnung", "Vermieter Schulz"}),
                            letter("gehalt", {"Gehaltsabrechnung Dezember", "Arbeitgeber Beispiel GmbH"})};
    Program program(dir.file("Bibliothek"), "undo-order", files);

    clickRow(program, "stromrechnung");
    ASSERT_TRUE(RealInput::keys({"ctrl+shift+d"}));
    ASSERT_TRUE(program.lineStartingWith("picker", answerLimitMs)) << program.report();
    ASSERT_TRUE(RealInput::type("Steuern"));
    ASSERT_TRUE(RealInput::keys({"Return"}));
    clickRow(program, "mietvertrag");
    ASSERT_TRUE(RealInput::keys({"ctrl+BackSpace"}));
    clickRow(program, "gehalt");
    ASSERT_TRUE(RealInput::keys({"ctrl+BackSpace"}));
    EXPECT_EQ(program.lineStartingWith("trashed ", answerLimitMs), "„gehalt“ in den Papierkorb gelegt")
        << program.report();
    EXPECT_EQ(program.lineStartingWith("undo item ", answerLimitMs), "Rückgängig: In den Papierkorb legen");

    const struct {
        const char* toast;
        const char* places;
        const char* undoItem;
    } undos[] = {
        {"„gehalt“ wiederhergestellt.", "stromrechnung Steuern, mietvertrag Papierkorb, gehalt Posteingang",
         "Rückgängig: In den Papierkorb legen"},
        {"„mietvertrag“ wiederhergestellt.",
         "stromrechnung Steuern, mietvertrag Posteingang, gehalt Posteingang", "Rückgängig: Ablegen"},
    };
    for (const auto& undo : undos) {
        SCOPED_TRACE(undo.toast);
        ASSERT_TRUE(RealInput::keys({"ctrl+z"}));
        EXPECT_EQ(program.lineStartingWith("toast ", answerLimitMs), undo.toast) << program.report();
        EXPECT_EQ(program.lineStartingWith("places ", answerLimitMs), undo.places);
        EXPECT_EQ(program.lineStartingWith("undo item ", answerLimitMs), undo.undoItem);
    }
    ASSERT_TRUE(RealInput::keys({"ctrl+q"}));
    EXPECT_EQ(program.exitCode(30000), 0) << program.report();
}

// The library folder renamed while the program runs, then Strg+O of a file: within seconds the program
// says that the library is gone and names the file, which waits for it, and it offers to open the library
// again, not to make a new one at the old place. With the folder's name given back, that button opens it
// and the file comes in.
TEST_F(RealProgramTest, AFileChosenWhileTheLibraryFolderIsGoneWaitsForItUntilItIsBack) {
    const QString library = dir.file("Bibliothek");
    {
        Program first(library, "expect:Stromrechnung",
                      {letter("Stromrechnung", {"Stromrechnung der Stadtwerke", "Kundennummer 4711"})});
        ASSERT_TRUE(first.lineStartingWith("found ", runLimitMs)) << first.report();
        ASSERT_EQ(first.exitCode(30000), 0) << first.report();
    }
    const QString letterFile = letter("Brief", {"Brief vom Amt", "Aktenzeichen 12"});

    Program program(library, "gone-hand-in:Brief");
    ASSERT_EQ(program.lineStartingWith("ready ", startLimitMs), library) << program.report();
    ASSERT_TRUE(QDir().rename(library, library + "-weg"));
    ASSERT_TRUE(RealInput::keys({"ctrl+o"}));
    ASSERT_TRUE(program.lineStartingWith("dialog", answerLimitMs)) << program.report();
    ASSERT_TRUE(RealInput::type(letterFile));
    ASSERT_TRUE(RealInput::keys({"Return"}));

    const std::optional<QString> setup = program.lineStartingWith("setup ", answerLimitMs);
    ASSERT_TRUE(setup) << program.report();
    EXPECT_EQ(*setup,
              libraryGoneNote(library) +
                  "  Vorgemerkt für diese Bibliothek: „Brief.pdf“. Der Import beginnt, sobald sie wieder "
                  "geöffnet ist.");
    const std::optional<QString> primary = program.lineStartingWith("primary ", answerLimitMs);
    ASSERT_TRUE(primary);
    const QStringList button = primary->split(" | ");
    ASSERT_EQ(button.size(), 3) << primary->toStdString();
    EXPECT_EQ(button[0], "Bibliothek öffnen");
    EXPECT_EQ(button[1], "default");
    EXPECT_EQ(program.lineStartingWith("old place ", answerLimitMs), "empty");
    EXPECT_FALSE(QFileInfo::exists(library));

    ASSERT_TRUE(QDir().rename(library + "-weg", library));
    const QStringList at = button[2].split(' ');
    ASSERT_TRUE(RealInput::clickAt(at[0].toInt(), at[1].toInt()));
    EXPECT_EQ(program.lineStartingWith("found ", runLimitMs), "Brief | Brief, Stromrechnung")
        << program.report();
    ASSERT_TRUE(RealInput::keys({"ctrl+q"}));
    EXPECT_EQ(program.exitCode(30000), 0) << program.report();
}

}  // namespace
}  // namespace tessora::test
