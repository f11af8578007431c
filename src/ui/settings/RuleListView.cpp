// Rows are drawn, and their parts placed in one function (placeRow) for painting, for the height and
// for the trash symbol's clicks and tooltip, so the three always agree.
#include "ui/settings/RuleListView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// Pixel measures shared by the whole row layout. A change here moves the painting, the row height
// and the clickable area together, because all of them go through placeRow().
constexpr int rowPadding = 6;   // above and below
constexpr int lineSpacing = 2;  // between the group label and the keywords
constexpr int trashSize = 16;
constexpr int trashMargin = 4;  // around the symbol, the area that takes the click
constexpr int itemSpacing = 8;  // between the texts and the symbol

// The places are in the coordinates of the rectangle given to placeRow(), which for painting and
// for mouse events is the viewport.
struct RowPlaces {
    QRect label;
    QRect keywords;
    QRect trash;  // the clickable area; the symbol is centred in it
};

// Measuring in placeRow() and drawing in paint() must use the same flags. If only one of them
// wrapped, the keywords would be cut off or leave a gap.
constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Lays the row out from the trailing edge: first the trash area, then the texts in the width that
// is left. For a row 300 wide starting at 0, the area is 16 + 2 * 4 = 24 wide and begins at 276,
// so the texts get 276 - 8 = 268. The height of the given rectangle is not read, which lets
// sizeHint() call this before a height is known.
RowPlaces placeRow(const QRect& rect, const QString& keywords) {
    RowPlaces places;
    const int area = trashSize + 2 * trashMargin;
    places.trash = QRect(rect.right() - area + 1, rect.top() + rowPadding - trashMargin + 1, area, area);
    // A very narrow row would give a negative width, so it stops at 0.
    const int textWidth = std::max(0, places.trash.left() - itemSpacing - rect.left());
    const QFontMetrics label(TextStyle::callout());
    const QFontMetrics caption(TextStyle::caption());
    places.label = QRect(rect.left(), rect.top() + rowPadding, textWidth, label.height());
    // The tall rectangle limits only the width, so the wrapped text reports the full height it
    // needs.
    const int keywordsHeight =
        caption.boundingRect(QRect(0, 0, textWidth, 100000), wrapFlags, keywords).height();
    // QRect::bottom() is the last pixel inside, so the + 1 steps past the label before the spacing
    // is added.
    places.keywords = QRect(rect.left(), places.label.bottom() + 1 + lineSpacing, textWidth, keywordsHeight);
    return places;
}

class RuleRowDelegate : public QStyledItemDelegate {
public:
    explicit RuleRowDelegate(RuleListView& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString keywords = index.data(RuleListModel::keywordsRole).toString();
        const RowPlaces places = placeRow(option.rect, keywords);
        painter->save();
        // The list has no selection, so this tint is what shows which row the Delete key would act
        // on.
        if (option.state & QStyle::State_HasFocus && view_.hasFocus()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(Color::withOpacity(option.palette.color(QPalette::Highlight), 0.15));
            painter->drawRoundedRect(QRectF(option.rect).adjusted(-4, 1, 4, -1), 5, 5);
        }
        const QFont label = TextStyle::callout();
        painter->setFont(label);
        painter->setPen(option.palette.color(QPalette::WindowText));
        // The label keeps to one line and is shortened at its end, while the keywords below wrap
        // and make the row taller.
        painter->drawText(
            places.label, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(label).elidedText(index.data().toString(), Qt::ElideRight, places.label.width()));
        painter->setFont(TextStyle::caption());
        painter->setPen(Color::secondary(option.palette));
        painter->drawText(places.keywords, wrapFlags, keywords);
        // The centre of a 24 pixel area is its left + 11 in whole pixels; less 7 that is left + 4,
        // which leaves trashMargin on either side.
        const QRect symbol(places.trash.center() - QPoint(trashSize / 2 - 1, trashSize / 2 - 1),
                           QSize(trashSize, trashSize));
        painter->drawPixmap(symbol, trash(option.palette.color(QPalette::WindowText),
                                          painter->device()->devicePixelRatioF()));
        painter->restore();
    }

    // The height follows from the wrapped keywords at the viewport's current width, so rows differ
    // in height. The last pixel of the keywords + 1 + the lower padding closes the row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_.viewport()->width();
        const RowPlaces places =
            placeRow(QRect(0, 0, width, 0), index.data(RuleListModel::keywordsRole).toString());
        return {width, places.keywords.bottom() + 1 + rowPadding};
    }

    // Reacts to the release of the left button inside the trash area and leaves other events
    // unhandled by answering false. It only asks for the deletion by rule id; the row stays until
    // the model's rules change and refresh() takes them over.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QString keywords = index.data(RuleListModel::keywordsRole).toString();
        if (!placeRow(option.rect, keywords).trash.contains(mouse->position().toPoint())) return false;
        emit view_.deleteRequested(index.data(RuleListModel::ruleIDRole).toLongLong());
        return true;
    }

    // Answers true in both cases, so the default tooltip handling is not reached. A tooltip still
    // open from the symbol is hidden when help is asked for elsewhere in the row.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const QString keywords = index.data(RuleListModel::keywordsRole).toString();
        if (event->type() == QEvent::ToolTip &&
            placeRow(option.rect, keywords).trash.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), RuleListView::deleteToolTip, view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }

private:
    // The symbol in the text colour, made again only when the colour or the screen changes.
    const QPixmap& trash(const QColor& colour, qreal ratio) const {
        if (trash_.isNull() || trashColour_ != colour || trash_.devicePixelRatio() != ratio) {
            trash_ = Symbols::tinted(QStringLiteral("trash"), trashSize, colour, ratio);
            trashColour_ = colour;
        }
        return trash_;
    }

    // One pixmap serves all rows, since they share colour and screen. It is mutable because
    // paint() is const and fills it on demand.
    RuleListView& view_;
    mutable QPixmap trash_;
    mutable QColor trashColour_;
};

}  // namespace

RuleListModel::RuleListModel(AppState& state, QObject* parent) : QAbstractListModel(parent), state_(state) {
    refresh();
}

// The labels are built first and compared along with the rules, because renaming or moving a group
// changes a label while the rules stay equal. Without a difference there is no reset, which would
// cost the view its current row.
void RuleListModel::refresh() {
    std::vector<QString> labels;
    labels.reserve(state_.rulesList().size());
    for (const FilingRule& rule : state_.rulesList()) labels.push_back(groupLabel(rule));
    if (rules_ == state_.rulesList() && labels_ == labels) return;
    beginResetModel();
    // Both vectors change between the begin and the end of the reset, so the view never sees them
    // with different lengths; data() relies on that when it uses one row number for both.
    rules_ = state_.rulesList();
    labels_ = std::move(labels);
    endResetModel();
}

QString RuleListModel::groupLabel(const FilingRule& rule) const {
    const auto path = state_.folderPaths().constFind(rule.folderID);
    return path != state_.folderPaths().cend() ? *path : state_.folderName(rule.folderID);
}

// A valid parent is a row of this flat list, and rows have no children.
int RuleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rules_.size());
}

QVariant RuleListModel::data(const QModelIndex& index, int role) const {
    // The check against rules_ covers labels_ too, as both have the same length.
    if (!index.isValid() || size_t(index.row()) >= rules_.size()) return {};
    const FilingRule& rule = rules_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return labels_[size_t(index.row())];
        case keywordsRole:
            return rule.keywords.join(QStringLiteral(", "));
        case ruleIDRole:
            return rule.id;
        default:
            return {};
    }
}

RuleListView::RuleListView(AppState& state, QWidget* parent)
    : QListView(parent), rules_(new RuleListModel(state, this)) {
    setObjectName(QStringLiteral("ruleList"));
    setModel(rules_);
    setItemDelegate(new RuleRowDelegate(*this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows must be measured one by one, since the number of wrapped keyword lines varies.
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Rules, paths and names all feed the labels, so each of the three signals leads to refresh();
    // one that changes nothing shown ends there early.
    for (auto changed :
         {&AppState::rulesListChanged, &AppState::folderPathsChanged, &AppState::flatFoldersChanged})
        connect(&state, changed, rules_, &RuleListModel::refresh);
}

// Expects an existing row. visualRect() gives the same rectangle that the delegate gets as
// option.rect, so the answer matches the area that takes the click.
QRect RuleListView::trashRect(int row) const {
    const QModelIndex index = rules_->index(row);
    return placeRow(visualRect(index), index.data(RuleListModel::keywordsRole).toString()).trash;
}

// Without a current row the key goes on to QListView like any other. Once refresh() has reset the
// model no row is current, so a repeated key press does not reach the next rule.
void RuleListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && current.isValid()) {
        emit deleteRequested(current.data(RuleListModel::ruleIDRole).toLongLong());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace tessora
