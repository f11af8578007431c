#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "storage/FolderRecords.h"

namespace tessora::FolderTree {

// A path names at most this many groups: the group and up to 31 ancestors.
constexpr int maxPathDepth = 32;

// The tree of groups: siblings ordered by sort index, then by name (German, ignoring case, numbers by
// value), equal names in list order. Each group's documentCount comes from `perFolder` (0 without an
// entry) and its totalCount adds those of all its subgroups. A group whose chain of parents never
// reaches the top level is not in the tree.
std::vector<FolderNode> build(std::vector<LibraryFolder> folders, const QHash<qint64, qint64>& perFolder);

// The path of every group: the names from the top down joined by " › ", at most maxPathDepth names;
// a group whose parent is missing has its name alone.
QHash<qint64, QString> paths(const std::vector<LibraryFolder>& folders);

}  // namespace tessora::FolderTree
