/*
 * Joins the search field, the topic list and the detail area of the help window. Typing goes to
 * setQuery, which filters the groups, refills the list and then updates selection and page; a
 * click in the list or a footer button goes to select, which updates only the latter two.
 * m_selection remembers the chosen topic even while a search hides it, so emptying the search
 * brings it back. m_updatingList marks changes the code itself makes to the list, so that they are
 * not taken for a choice by the user.
 */
#include "ui/help/HelpView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/help/HelpStyle.h"
#include "ui/help/HelpTopicList.h"
#include "ui/help/HelpTopicView.h"
#include "ui/window/ClosingKeys.h"
#include "ui/window/SingleWindow.h"

namespace tessora {

namespace {

using helpstyle::TextStyle;

// What the detail shows when the search leaves no topic: a large magnifier, the query as typed and a
// hint, centred.
QWidget* noResultsView(QLabel*& title, QWidget* parent) {
    // The title label is handed back through the reference because its text depends on the query
    // and is set anew by showPage.
    auto* view = new QWidget(parent);
    view->setObjectName("noResults");
    auto* layout = new QVBoxLayout(view);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* symbol = new QLabel(view);
    symbol->setPixmap(helpstyle::tintedSymbol("magnifyingglass", 48, helpstyle::secondary(*parent),
                                              parent->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    title = new QLabel(view);
    title->setTextFormat(Qt::PlainText);
    title->setFont(helpstyle::font(TextStyle::title3, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* hint =
        new QLabel(QStringLiteral("Prüfen Sie die Schreibweise oder versuchen Sie eine neue Suche."), view);
    hint->setAlignment(Qt::AlignCenter);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, helpstyle::secondary(*parent));
    hint->setPalette(palette);
    layout->addWidget(hint);
    layout->addStretch(1);
    return view;
}

}  // namespace

HelpView::HelpView(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Hilfe"));
    setMinimumSize(900, 620);
    resize(1040, 780);

    const QList<HelpTopic> topics = HelpLibrary::topics();
    // Set before the first setQuery below, so the window opens with the manual's first topic
    // selected.
    if (!topics.isEmpty()) m_selection = topics.first().id;

    auto* sidebar = new QWidget(this);
    sidebar->setMinimumWidth(230);
    sidebar->setMaximumWidth(320);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(8, 8, 0, 8);
    sidebarLayout->setSpacing(6);
    m_search = new QLineEdit(sidebar);
    m_search->setObjectName("helpSearch");
    m_search->setPlaceholderText(QStringLiteral("Hilfe durchsuchen"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(helpstyle::icon("magnifyingglass"), QLineEdit::LeadingPosition);
    // Esc empties the search; in the empty field it closes the window as everywhere else in it.
    clearWithEscape(*m_search);
    sidebarLayout->addWidget(m_search);

    m_topics = new HelpTopicList(this);
    m_list = new QTreeView(sidebar);
    m_list->setObjectName("helpTopics");
    m_list->setModel(m_topics);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    // Groups are to stay open, so neither a click nor a double click may collapse them; setQuery
    // opens them after each refill.
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setIndentation(10);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(18, 18));
    sidebarLayout->addWidget(m_list, 1);

    m_detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_noResults = noResultsView(m_noResultsTitle, m_detail);
    detailLayout->addWidget(m_noResults);
    m_noResults->hide();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(sidebar);
    splitter->addWidget(m_detail);
    splitter->setStretchFactor(1, 1);
    // The two widths add up to the initial window width of 1040. When the window grows, the
    // stretch factor gives the extra width to the detail side.
    splitter->setSizes({260, 780});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_search, &QLineEdit::textChanged, this, &HelpView::setQuery);
    // The selection model exists only once setModel has been called, and another setModel would
    // replace it and lose this connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const QString id = current.data(HelpTopicList::topicIDRole).toString();
                // Group rows and an invalid current index have no topic id and are ignored. The
                // flag keeps showSelectionInList from calling select again through this signal.
                if (!m_updatingList && !id.isEmpty()) select(id);
            });

    // Fills the list and builds the first page; the empty query lets every group through.
    setQuery({});
}

void HelpView::select(const QString& topicID) {
    m_selection = topicID;
    showSelectionInList();
    showPage();
}

QString HelpView::shownTopicID() const { return m_page ? m_page->topicID() : QString(); }

// The order matters: showPage reads m_visible, and the selection can be found only after the model
// holds the new groups. The reset leaves all groups collapsed, hence expandAll before scrolling to
// the selection.
void HelpView::setQuery(const QString& query) {
    m_query = query;
    m_visible = visibleGroups(HelpLibrary::groups(), query);
    m_updatingList = true;
    m_topics->setGroups(m_visible);
    m_list->expandAll();
    m_updatingList = false;
    showSelectionInList();
    showPage();
}

void HelpView::showSelectionInList() {
    const QModelIndex index = m_selection ? m_topics->indexOf(*m_selection) : QModelIndex();
    m_updatingList = true;
    if (index.isValid()) {
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index);
    } else {
        // The chosen topic is filtered out, so no row may look selected; m_selection itself is
        // left alone.
        m_list->selectionModel()->clear();
    }
    m_updatingList = false;
}

void HelpView::showPage() {
    const std::optional<HelpTopic> topic = topicToShow(m_visible, m_selection);
    // The same topic keeps its page, so typing in the search field neither rebuilds it nor loses
    // its scroll position.
    if (topic && m_page && m_page->topicID() == topic->id) return;
    if (m_page) {
        // The page may be the sender of the click that led here: it goes once the click is done.
        m_page->hide();
        m_page->deleteLater();
        // Cleared at once although the page is deleted later, so shownTopicID is empty while there
        // are no results.
        m_page = nullptr;
    }
    m_noResults->setVisible(!topic);
    if (!topic) {
        m_noResultsTitle->setText(QStringLiteral("Keine Ergebnisse für „") + m_query + QStringLiteral("“"));
        return;
    }
    m_page = new HelpTopicView(
        *topic, [this](const QString& id) { select(id); }, m_detail);
    m_detail->layout()->addWidget(m_page);
}

// Spaces around the query do not count, and a query of spaces alone shows everything. Groups keep
// their order and lose the topics that do not match; a group left without topics is dropped, so no
// section title stands alone.
QList<HelpGroup> HelpView::visibleGroups(const QList<HelpGroup>& groups, const QString& query) {
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) return groups;
    QList<HelpGroup> result;
    for (const HelpGroup& group : groups) {
        HelpGroup visible{group.id, group.title, {}};
        for (const HelpTopic& topic : group.topics)
            if (topic.matches(trimmed)) visible.topics.append(topic);
        if (!visible.topics.isEmpty()) result.append(visible);
    }
    return result;
}

// The selected topic wins if it is still visible; otherwise the first visible topic is shown, and
// nothing only if no group holds one. If b is selected and a search leaves c and d, the result is
// c.
std::optional<HelpTopic> HelpView::topicToShow(const QList<HelpGroup>& visible,
                                               const std::optional<QString>& selection) {
    for (const HelpGroup& group : visible)
        for (const HelpTopic& topic : group.topics)
            if (selection && topic.id == *selection) return topic;
    for (const HelpGroup& group : visible)
        if (!group.topics.isEmpty()) return group.topics.first();
    return std::nullopt;
}

HelpView* showHelpWindow() {
    // Lives across calls and becomes null by itself when the window is destroyed, so it never
    // points to a deleted window.
    static QPointer<HelpView> window;
    return showSingleWindow(window, [] { return new HelpView; });
}

}  // namespace tessora
