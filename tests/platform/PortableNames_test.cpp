/*
 * Checks the rules for file names that common file systems accept, using tables of names and
 * expected texts. One function gives the reason a name is refused, another turns a name into an
 * acceptable one, and the second is checked against the first. The last test joins the reason to a
 * failed copy: the error is reworded only if its code, the target's name and the target's folder
 * together point to the name.
 */
#include "platform/PortableNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "support/Printers.h"
#include "support/TempDir.h"

using namespace tessora;

TEST(PortableNames, TheRefusalSaysWhatTheCommonFileSystemsRefuse) {
    // An empty refusal means the name is accepted. The device name is the part before the first
    // dot without trailing spaces, in either case: "Aux .pdf" gives "Aux". It must match as a
    // whole, so CONTRA and COM10 pass. The length limit lies between 255 and 256 characters.
    const struct {
        QString name;
        QString refusal;
    } cases[] = {
        {"Rechnung März 2024.pdf", ""},
        {".pdf", ""},
        {"CONTRA.txt", ""},
        {"COM10.txt", ""},
        {"Nullpunkt", ""},
        {"a.b.", "er mit einem Punkt endet"},
        {"Frage?.txt", "er das Zeichen „?“ enthält"},
        {"Stern*.txt", "er das Zeichen „*“ enthält"},
        {"Zitat \"x\".txt", "er das Zeichen „\"“ enthält"},
        {"a<b>c.txt", "er die Zeichen „<“ und „>“ enthält"},
        {"Rohr|Leitung.txt", "er das Zeichen „|“ enthält"},
        {"a:b\\c?.txt", "er die Zeichen „:“, „\\“ und „?“ enthält"},
        {"Zeile\neins", "er ein Steuerzeichen enthält"},
        {"Ende.", "er mit einem Punkt endet"},
        {"Ende ", "er mit einem Leerzeichen endet"},
        {"CON", "„CON“ unter Windows ein Gerätename ist"},
        {"nul.tar.gz", "„nul“ unter Windows ein Gerätename ist"},
        {"Aux .pdf", "„Aux“ unter Windows ein Gerätename ist"},
        {"com1.pdf", "„com1“ unter Windows ein Gerätename ist"},
        {"LPT\u00B9", "„LPT\u00B9“ unter Windows ein Gerätename ist"},
        {QString(256, 'x'), "er zu lang ist"},
        {QString(255, 'x'), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(portableNames::refusal(c.name), c.refusal) << c.name.left(30).toStdString();
}

TEST(PortableNames, AMadeNameIsOneTheyAllTake) {
    // Trailing dots and spaces go before the device check: "nul." becomes "nul" and then "_nul".
    // The underscore stands in front because an extension does not free a device name. A name of
    // dots alone leaves nothing, so a caller must be ready for an empty result.
    const struct {
        QString name;
        QString made;
    } cases[] = {
        {"Rechnung.pdf", "Rechnung.pdf"},
        {"Frage?.txt", "Frage-.txt"},
        {"Zitat \"x\".txt", "Zitat -x-.txt"},
        {"a<b>c|d*e\\f", "a-b-c-d-e-f"},
        {"Ende. . ", "Ende"},
        {"Ende.\u3000", "Ende"},
        {"...", ""},
        {"CON.txt", "_CON.txt"},
        {"prn", "_prn"},
        {"Aux .pdf", "_Aux .pdf"},
        {"nul.", "_nul"},
        {"LPT9.tar.gz", "_LPT9.tar.gz"},
        {"CONTRA.txt", "CONTRA.txt"},
    };
    for (const auto& c : cases) {
        const QString made = portableNames::made(c.name);
        EXPECT_EQ(made, c.made) << c.name.toStdString();
        if (!made.isEmpty()) {
            EXPECT_EQ(portableNames::refusal(made), "") << made.toStdString();
        }
    }
}

// A name is told as the reason only where it explains the failure; every other failure stays as it was.
TEST(PortableNames, AFailureIsToldAsARefusedNameOnlyWhereTheNameExplainsIt) {
    test::TempDir dir;
    const QString folder = dir.file("Ziel");
    // ENOENT can be blamed on the name only if the target folder exists, so this one has to be
    // real.
    QDir().mkpath(folder);
    const QString advice = "Bitte wählen Sie ein Ziel mit einem Linux-Dateisystem wie ext4.";
    const struct {
        QString target;
        int code;
        bool refused;
    } cases[] = {
        {folder + "/Frage?.txt", ENOENT, true},  // exfat-fuse
        {folder + "/Frage?.txt", EINVAL, true},  // the kernel's vfat and exfat
        {folder + "/Frage?.txt", EILSEQ, true},
        {folder + "/Frage?.txt", ENOSPC, false},
        {folder + "/Frage?.txt", EACCES, false},
        {dir.file("Fehlt") + "/Frage?.txt", ENOENT, false},  // the folder is missing, not the name refused
        {folder + "/Frage.txt", ENOENT, false},
        {folder + "/Frage.txt", EINVAL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + std::to_string(c.code));
        // The source path differs from the target, which shows that the message keeps the source
        // but quotes the target's last component as the refused name.
        const FileSystemError plain = FileSystemError::notCopied(dir.file("Quelle/Frage?.txt"), c.code);
        const FileSystemError told = FileSystemError::refusedName(plain, c.target, advice);
        // The code stays the same even where the text is replaced, so callers can still decide by
        // it.
        EXPECT_EQ(told.code(), c.code);
        const QString expected =
            c.refused ? "„" + dir.file("Quelle/Frage?.txt") +
                            "“ konnte nicht kopiert werden: Das Dateisystem am Ziel erlaubt den Namen "
                            "„Frage?.txt“ nicht, weil er das Zeichen „?“ enthält. " + advice
                      : plain.errorDescription();
        EXPECT_EQ(told.errorDescription(), expected);
    }
}
