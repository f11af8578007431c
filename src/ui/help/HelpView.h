#pragma once

// The help window: a sidebar with the search field and the topics by group, and the page of the shown
// topic. It needs no library and no application model. A search never changes the selection: while the
// selected topic is hidden by the search, the page shows the first visible topic and no row is
// highlighted, and the selected topic's page returns once the search shows it again. Esc in the search
// field with text empties it. GUI thread only.

#include <QWidget>
#include <optional>

#include "ui/help/HelpModel.h"

class QLabel;
class QLineEdit;
class QTreeView;

namespace tessora {

class HelpTopicList;
class HelpTopicView;

class HelpView : public QWidget {
    Q_OBJECT

public:
    // Starts with the first topic selected and an empty search.
    explicit HelpView(QWidget* parent = nullptr);

    // The id of the selected topic, absent when the manual has none.
    const std::optional<QString>& selection() const { return m_selection; }
    // Selects the topic, as a click on its row or on a previous or next button does.
    void select(const QString& topicID);
    // The id of the topic the page shows; empty while the search leaves no topic visible.
    QString shownTopicID() const;

    // The groups, each with only its topics that match the query (trimmed), groups left empty dropped;
    // all groups unchanged for a query of white space only.
    static QList<HelpGroup> visibleGroups(const QList<HelpGroup>& groups, const QString& query);
    // The visible topic with the selected id, else the first visible topic; absent when none is visible.
    static std::optional<HelpTopic> topicToShow(const QList<HelpGroup>& visible,
                                                const std::optional<QString>& selection);

private:
    void setQuery(const QString& query);
    void showSelectionInList();
    void showPage();

    std::optional<QString> m_selection;
    QString m_query;
    QList<HelpGroup> m_visible;
    bool m_updatingList = false;

    QLineEdit* m_search = nullptr;
    QTreeView* m_list = nullptr;
    HelpTopicList* m_topics = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_noResults = nullptr;
    QLabel* m_noResultsTitle = nullptr;
    HelpTopicView* m_page = nullptr;
};

// Shows the one help window: made on first use, brought to the front when it is open already; Esc and
// Strg+W close it (closeWithKeys). A closed window is deleted, so the next call starts again at the
// first topic with an empty search.
HelpView* showHelpWindow();

}  // namespace tessora
