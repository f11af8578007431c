/*
 * Presents the groups to a view as a tree of two levels with one column. An index leads back to
 * its data by row and internal id alone, so index, indexOf, parent and topicAt must agree on the
 * numbering. setGroups resets the model, which invalidates every index handed out before and makes
 * a view forget what was expanded and current.
 */
#include "ui/help/HelpTopicList.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include "ui/help/HelpStyle.h"

namespace tessora {

void HelpTopicList::setGroups(QList<HelpGroup> groups) {
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
}

// Searches in display order, so the first topic wins if an id occurs twice. The first topic of the
// third group gets row 0 and internal id 3.
QModelIndex HelpTopicList::indexOf(const QString& topicID) const {
    for (qsizetype g = 0; g < m_groups.size(); ++g)
        for (qsizetype t = 0; t < m_groups[g].topics.size(); ++t)
            if (m_groups[g].topics[t].id == topicID) return createIndex(int(t), 0, quintptr(g + 1));
    return {};
}

QModelIndex HelpTopicList::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, quintptr(0));
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex HelpTopicList::parent(const QModelIndex& child) const {
    if (!child.isValid() || isGroup(child)) return {};
    // Undoes the + 1: internal id 3 leads to group row 2.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int HelpTopicList::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(m_groups.size());
    // Topics have no children, and index relies on this 0 through hasIndex to refuse rows below a
    // topic.
    if (parent.column() != 0 || !isGroup(parent)) return 0;
    return int(m_groups[parent.row()].topics.size());
}

int HelpTopicList::columnCount(const QModelIndex&) const { return 1; }

// For valid topic rows only: the internal id 0 of a group would lead to group -1, so data handles
// groups before it calls this.
const HelpTopic& HelpTopicList::topicAt(const QModelIndex& index) const {
    return m_groups[qsizetype(index.internalId() - 1)].topics[index.row()];
}

QVariant HelpTopicList::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (isGroup(index)) {
        switch (role) {
            case Qt::DisplayRole:
                return m_groups[index.row()].title;
            case Qt::FontRole:
                return helpstyle::font(helpstyle::TextStyle::caption, QFont::DemiBold);
            case Qt::ForegroundRole:
                return QApplication::palette().color(QPalette::PlaceholderText);
            case Qt::TextAlignmentRole:
                return int(Qt::AlignLeft | Qt::AlignBottom);
            case Qt::SizeHintRole: {
                // Some air above each section title.
                const QFontMetrics metrics(helpstyle::font(helpstyle::TextStyle::caption, QFont::DemiBold));
                // With a text height of 14 the first title is 18 high and each later one 26.
                return QSize(0, metrics.height() + (index.row() > 0 ? 12 : 4));
            }
            default:
                return {};
        }
    }
    const HelpTopic& topic = topicAt(index);
    switch (role) {
        case Qt::DisplayRole:
            return topic.title;
        case Qt::DecorationRole:
            return helpstyle::icon(topic.symbol);
        case topicIDRole:
            return topic.id;
        default:
            return {};
    }
}

Qt::ItemFlags HelpTopicList::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Section titles take neither clicks nor the keyboard's cursor.
    if (isGroup(index)) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace tessora
