#pragma once

// The help window's sidebar rows: one header row per group with the group's topics below it. The rows
// are replaced as a whole whenever a search changes the visible groups. GUI thread.

#include <QAbstractItemModel>

#include "ui/help/HelpModel.h"

namespace tessora {

class HelpTopicList : public QAbstractItemModel {
    Q_OBJECT

public:
    // The topic id of a topic row; invalid on group rows.
    static constexpr int topicIDRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;

    void setGroups(QList<HelpGroup> groups);
    // The row of the topic, or an invalid index when no visible group holds it.
    QModelIndex indexOf(const QString& topicID) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Internal id 0 marks a group row; a topic row carries its group's row + 1.
    static bool isGroup(const QModelIndex& index) { return index.internalId() == 0; }
    const HelpTopic& topicAt(const QModelIndex& index) const;

    QList<HelpGroup> m_groups;
};

}  // namespace tessora
