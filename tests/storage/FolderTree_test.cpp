/*
 * Checks how a flat list of groups becomes a sorted forest with document counts, and how each
 * group id gets a path of names joined by " › ". The two calls work on the same kind of list but
 * treat a parent that is not in it differently: the tree leaves such a group out, while its path
 * simply begins with its own name. Groups that form a cycle are absent from the tree too, and a
 * limit of 32 names ends their paths.
 */
#include "storage/FolderTree.h"

#include <gtest/gtest.h>

using namespace tessora;

namespace {

LibraryFolder group(qint64 id, std::optional<qint64> parent, const QString& name, qint64 sortIndex = 0) {
    LibraryFolder f;
    f.id = id;
    f.parentID = parent;
    f.name = name;
    f.sortIndex = sortIndex;
    return f;
}

QStringList names(const std::vector<FolderNode>& nodes) {
    QStringList result;
    for (const FolderNode& n : nodes) result << n.folder.name;
    return result;
}

}  // namespace

TEST(FolderTreeTest, OrdersSiblingsByIndexThenGermanNameAndAddsSubgroupCounts) {
    const std::vector<LibraryFolder> folders{
        group(1, std::nullopt, "Zebra"),
        group(2, std::nullopt, "Äpfel"),
        group(3, std::nullopt, "Akten", -1),
        group(4, std::nullopt, "beleg 10"),
        group(5, std::nullopt, "Beleg 9"),
        group(6, 1, "Kind"),
        group(7, 6, "Enkel"),
        group(8, 99, "Verwaist"),
        group(9, 10, "Schleife A"),
        group(10, 9, "Schleife B"),
    };
    // The map holds each group's own documents. Totals add up from the bottom: Enkel 1, Kind 3 + 1
    // = 4, Zebra 2 + 4 = 6. The 4 documents of group 8 count nowhere, because its parent 99 is not
    // in the list.
    const auto tree = FolderTree::build(folders, {{1, 2}, {6, 3}, {7, 1}, {8, 4}});
    // Lower index first; equal indexes by name, umlauts as base letters, case ignored, digits as
    // characters (not by their value, as the import orders file names).
    EXPECT_EQ(names(tree), (QStringList{"Akten", "Äpfel", "beleg 10", "Beleg 9", "Zebra"}));
    const FolderNode& zebra = tree.back();
    EXPECT_EQ(zebra.folder.documentCount, 2);
    EXPECT_EQ(zebra.folder.totalCount, 6);
    ASSERT_EQ(zebra.children.size(), 1u);
    EXPECT_EQ(zebra.children[0].folder.documentCount, 3);
    EXPECT_EQ(zebra.children[0].folder.totalCount, 4);
    EXPECT_EQ(zebra.children[0].children[0].folder.totalCount, 1);
    EXPECT_EQ(tree[0].folder.totalCount, 0);
    EXPECT_FALSE(tree[0].optionalChildren());
}

TEST(FolderTreeTest, EqualNamesKeepListOrder) {
    const auto tree =
        FolderTree::build({group(1, std::nullopt, "steuer"), group(2, std::nullopt, "Steuer")}, {});
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].folder.id, 1);
    EXPECT_EQ(tree[1].folder.id, 2);
}

TEST(FolderTreeTest, PathsJoinNamesFromTheTop) {
    const auto paths = FolderTree::paths(
        {group(1, std::nullopt, "Privat"), group(2, 1, "Versicherung"), group(3, 42, "Ohne Eltern")});
    EXPECT_EQ(paths.value(1), "Privat");
    EXPECT_EQ(paths.value(2), "Privat › Versicherung");
    EXPECT_EQ(paths.value(3), "Ohne Eltern");
}

TEST(FolderTreeTest, LongChainsAndCyclesNameAtMost32Groups) {
    // A chain of 40 levels, listed from the top down and from the bottom up.
    std::vector<LibraryFolder> chain;
    for (int level = 1; level <= 40; ++level)
        chain.push_back(group(level, level == 1 ? std::nullopt : std::optional<qint64>(level - 1),
                              QStringLiteral("E%1").arg(level)));
    // The names nearest the group are kept and the top ones dropped: level 33 gives E2 to E33,
    // level 40 gives E9 to E40. Up to level 32 the path is complete.
    auto expected = [](int deepest) {
        QStringList n;
        for (int level = std::max(1, deepest - 31); level <= deepest; ++level)
            n << QStringLiteral("E%1").arg(level);
        return n.join(" › ");
    };
    for (bool reversed : {false, true}) {
        std::vector<LibraryFolder> list = chain;
        if (reversed) std::reverse(list.begin(), list.end());
        const auto paths = FolderTree::paths(list);
        for (int level : {1, 31, 32, 33, 40}) {
            SCOPED_TRACE(level);
            EXPECT_EQ(paths.value(level), expected(level));
        }
        EXPECT_EQ(paths.value(40).count(" › "), 31);
    }

    // Two groups that name each other as parent: the path ends after 32 names, and the tree leaves them out.
    const std::vector<LibraryFolder> loop{group(1, 2, "A"), group(2, 1, "B")};
    const auto paths = FolderTree::paths(loop);
    QStringList a;
    // The path ends with the group's own name, so for group 1 the last of the 32 places (i = 31,
    // odd) is "A" and the first is "B".
    for (int i = 0; i < 32; ++i) a << (i % 2 == 0 ? "B" : "A");
    EXPECT_EQ(paths.value(1), a.join(" › "));
    EXPECT_TRUE(paths.value(2).startsWith("A › B"));
    EXPECT_EQ(paths.value(2).count(" › "), 31);
    EXPECT_TRUE(FolderTree::build(loop, {}).empty());
}
