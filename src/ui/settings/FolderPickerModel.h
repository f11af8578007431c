#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <vector>

#include "model/ModelValues.h"

namespace tessora {

// The rows of the group picker: the groups in the depth-first order of the tree whose path contains the
// search text, each with the number of filed documents directly in it. A thin adapter; the sheet feeds
// it. GUI thread only.
class FolderPickerModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        folderIDRole = Qt::UserRole + 1,  // qint64
        countRole,                        // qint64: filed documents directly in the group, 0 for none
    };

    explicit FolderPickerModel(QObject* parent = nullptr);

    // Every group and the counts by group id; the rows are filtered anew.
    void setFolders(std::vector<FolderMenuItem> items, QHash<qint64, qint64> perFolder);
    // The search text as typed; the rows are filtered anew.
    void setQuery(const QString& query);

    // The items whose path contains the query trimmed of white space and line breaks, ignoring letter
    // case (diacritics count), in their order; every item for a blank query.
    static std::vector<FolderMenuItem> filtered(const std::vector<FolderMenuItem>& items,
                                                const QString& query);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the group's path; folderIDRole, countRole as above.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void refilter();

    std::vector<FolderMenuItem> items_;
    QHash<qint64, qint64> perFolder_;
    QString query_;
    std::vector<FolderMenuItem> rows_;
};

}  // namespace tessora
