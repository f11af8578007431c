/*
 * Keeps the full list of groups apart from the rows on show, so that each new query filters the
 * full list and a shortened query brings groups back. Both setters end in refilter(), which
 * replaces the rows in a model reset.
 */
#include "ui/settings/FolderPickerModel.h"

namespace tessora {

FolderPickerModel::FolderPickerModel(QObject* parent) : QAbstractListModel(parent) {}

void FolderPickerModel::setFolders(std::vector<FolderMenuItem> items, QHash<qint64, qint64> perFolder) {
    items_ = std::move(items);
    perFolder_ = std::move(perFolder);
    refilter();
}

void FolderPickerModel::setQuery(const QString& query) {
    // An unchanged query causes no reset, so a view keeps its selection.
    if (query == query_) return;
    query_ = query;
    refilter();
}

std::vector<FolderMenuItem> FolderPickerModel::filtered(const std::vector<FolderMenuItem>& items,
                                                        const QString& query) {
    const QString needle = query.trimmed();
    if (needle.isEmpty()) return items;
    std::vector<FolderMenuItem> matching;
    for (const FolderMenuItem& item : items)
        if (item.path.contains(needle, Qt::CaseInsensitive)) matching.push_back(item);
    return matching;
}

int FolderPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FolderPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const FolderMenuItem& item = rows_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return item.path;
        case folderIDRole:
            return item.id;
        case countRole:
            // A group missing from the hash yields 0, which the delegate draws as no number.
            return perFolder_.value(item.id);
        default:
            return {};
    }
}

void FolderPickerModel::refilter() {
    // The reset invalidates indexes held outside; whoever wants to keep a row must remember its
    // group id.
    beginResetModel();
    rows_ = filtered(items_, query_);
    endResetModel();
}

}  // namespace tessora
