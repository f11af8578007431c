#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "storage/DocumentRecords.h"

namespace tessora {

// One group (a row of `folders`) with its counts of filed documents; both counts are 0 outside the tree.
struct LibraryFolder {
    qint64 id = 0;
    std::optional<qint64> parentID;
    QString name;
    qint64 sortIndex = 0;
    std::optional<QString> colorHex;
    double createdAt = 0;
    qint64 documentCount = 0;  // filed documents directly in the group
    qint64 totalCount = 0;     // filed documents in the group and all its subgroups
    // All eight fields; texts by canonical equivalence.
    bool operator==(const LibraryFolder& other) const;
};

// All eight fields in order.
size_t qHash(const LibraryFolder& folder, size_t seed = 0) noexcept;

// A node of the group tree.
struct FolderNode {
    LibraryFolder folder;
    std::vector<FolderNode> children;
    // The children, or absent for a leaf.
    std::optional<std::vector<FolderNode>> optionalChildren() const {
        if (children.empty()) return std::nullopt;
        return children;
    }
    bool operator==(const FolderNode&) const = default;
};

// The group's fields, the number of children and each child's hash in order.
size_t qHash(const FolderNode& node, size_t seed = 0) noexcept;

// A fixed keyword rule of a group.
struct FilingRule {
    qint64 id = 0;
    qint64 folderID = 0;
    QStringList keywords;
    bool enabled = true;
    // Id, group, keywords (by canonical equivalence, in order) and flag.
    bool operator==(const FilingRule& other) const;

    // The stored text of keywords being added: each trimmed of white space and line breaks,
    // empty ones dropped, joined by ", ". Empty when no keyword is left.
    static QString joinKeywords(const QStringList& keywords);
    // Keywords read back from a stored text: split at ",", ";" and line feeds, each keyword trimmed
    // of space separators and tabs only, empty ones dropped.
    static QStringList splitKeywords(const QString& stored);
};

// Id, group, the number of keywords, each keyword in order, and the flag.
size_t qHash(const FilingRule& rule, size_t seed = 0) noexcept;

// The counts the sidebar shows.
struct LibraryCounts {
    qint64 inbox = 0;
    qint64 all = 0;  // every document not in the trash
    qint64 trash = 0;
    QHash<qint64, qint64> perFolder;  // filed documents directly in each group; no entry for none
};

}  // namespace tessora
