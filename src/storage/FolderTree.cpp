#include "storage/FolderTree.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>

namespace tessora::FolderTree {

namespace {

using Siblings = std::map<std::optional<qint64>, std::vector<LibraryFolder>>;

std::vector<FolderNode> nodes(const Siblings& byParent, const std::optional<qint64>& parent,
                              const QCollator& collator) {
    std::vector<FolderNode> result;
    const auto found = byParent.find(parent);
    if (found == byParent.end()) return result;
    std::vector<LibraryFolder> groups = found->second;
    std::stable_sort(groups.begin(), groups.end(), [&](const LibraryFolder& a, const LibraryFolder& b) {
        if (a.sortIndex != b.sortIndex) return a.sortIndex < b.sortIndex;
        return collator.compare(a.name, b.name) < 0;
    });
    for (LibraryFolder& group : groups) {
        FolderNode node;
        node.children = nodes(byParent, group.id, collator);
        group.totalCount = group.documentCount;
        for (const FolderNode& child : node.children) group.totalCount += child.folder.totalCount;
        node.folder = std::move(group);
        result.push_back(std::move(node));
    }
    return result;
}

}  // namespace

std::vector<FolderNode> build(std::vector<LibraryFolder> folders, const QHash<qint64, qint64>& perFolder) {
    Siblings byParent;
    for (LibraryFolder& folder : folders) {
        folder.documentCount = perFolder.value(folder.id, 0);
        byParent[folder.parentID].push_back(std::move(folder));
    }
    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Only groups reached from the top level are placed, so a loop of parents is never entered.
    return nodes(byParent, std::nullopt, collator);
}

QHash<qint64, QString> paths(const std::vector<LibraryFolder>& folders) {
    QHash<qint64, const LibraryFolder*> byID;
    for (const LibraryFolder& folder : folders) byID.insert(folder.id, &folder);

    // Each path walks up at most maxPathDepth groups, so a chain that is longer or loops (a damaged
    // file) ends there whatever order the groups come in, and no path names more groups than that.
    QHash<qint64, QString> result;
    QStringList names;
    for (const LibraryFolder& folder : folders) {
        names.clear();
        for (const LibraryFolder* at = &folder; at && names.size() < maxPathDepth;
             at = at->parentID ? byID.value(*at->parentID, nullptr) : nullptr)
            names.prepend(at->name);
        result.insert(folder.id, names.join(QStringLiteral(" › ")));
    }
    return result;
}

}  // namespace tessora::FolderTree
