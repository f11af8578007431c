#include "platform/Leftovers.h"

#include <gtest/gtest.h>

#include "platform/Uuid.h"

using namespace tessora;

// Every name means one thing: no kind's name can be taken for another's, under its current name or
// the one an earlier build gave it (unless the two differ in shape, which every sweep checks).
TEST(LeftoversTest, EveryNameMeansOneThing) {
    for (const leftovers::Kind* one : leftovers::all) {
        for (const leftovers::Kind* other : leftovers::all) {
            if (one == other) continue;
            const QString prefix = one->prefixText();
            EXPECT_FALSE(prefix.startsWith(other->prefixText())) << one->prefix << " / " << other->prefix;
            if (one->formerPrefix && one->shape == other->shape) {
                EXPECT_FALSE(other->startsName(QString::fromLatin1(one->formerPrefix)))
                    << one->formerPrefix << " / " << other->prefix;
            }
        }
    }
}

TEST(LeftoversTest, AKindKnowsItsNamesAndNoOthers) {
    const leftovers::Kind& file = leftovers::exportedFile;
    const leftovers::Kind& folder = leftovers::exportFolder;
    const QString uuid = uuid::newText();
    struct Case {
        const leftovers::Kind& kind;
        QString name;
        bool named;
    };
    const std::vector<Case> cases = {
        {file, file.newName(), true},
        {file, file.newName(".pdf"), true},
        {file, ".tessora-export-" + uuid, true},  // an earlier build's name
        {file, ".tessora-copy-" + uuid.toLower(), true},
        {file, ".tessora-copy-" + uuid + "x", false},
        {file, ".tessora-copy-" + uuid.left(35), false},
        {file, ".tessora-copy-Urlaub.pdf", false},
        {file, "Mein.tessora-copy-" + uuid, false},
        {folder, folder.newName(), true},
        {folder, ".tessora-export-" + uuid + ".pdf", false},
        {folder, ".tessora-copy-" + uuid, false},
        {leftovers::backupFolder, ".tessora-backup-" + uuid, true},
        {leftovers::backupFolder, "tessora-Sicherung-1.2.25 10-00", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.kind.names(c.name), c.named) << c.name.toStdString();
}
