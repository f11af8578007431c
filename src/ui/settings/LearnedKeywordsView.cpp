/*
 * Shows a two-level tree: a row for every folder group and beneath it one row for its words.
 * Opening a group places a text label over the words row, has the tree model fetch the words from
 * the classifier and copies them into the label, whose wrapped height the delegate then reports as
 * the row's height. The tree model keeps words by group id and generation, and the view remembers
 * open groups by id, so both outlast a reset of the rows.
 */
#include "ui/settings/LearnedKeywordsView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// A group row's internal id; a words row carries its group's row plus one.
constexpr quintptr groupRowID = 0;

constexpr int symbolSize = 16;
constexpr int symbolSpacing = 6;
constexpr int rowPadding = 4;  // above and below a group's line
const QMargins wordsMargins(0, 0, 8, 8);

// The words of an open row, selectable. The tree takes the larger of the delegate's height and its row
// widget's size hint for a row; the delegate alone decides here, from the label's height for the row's
// width, so that the label's natural width does not count.
class WordsLabel : public TextLabel {
public:
    WordsLabel() : TextLabel({}, TextStyle::caption(), TextLabel::Tone::secondary) {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setContentsMargins(wordsMargins);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Inside a list a label takes the list's text role; its tone lives in the window text role.
        setForegroundRole(QPalette::WindowText);
    }
    QSize sizeHint() const override { return {0, 0}; }
};

// Draws the group rows; the words rows are the labels the view places over them, which give their
// heights, so that the wrapped words always fit.
class LearnedKeywordsDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's parent as well as the source of its widths and labels, so the
    // reference stays valid as long as the delegate lives.
    explicit LearnedKeywordsDelegate(LearnedKeywordsView& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.parent().isValid()) return;
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QRect rect = option.rect;
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QColor secondary = Color::secondary(option.palette);
        // The tinted symbol is kept between paints and made again when the secondary colour or the
        // pixel ratio differs, as after a change of theme or a move to a denser screen.
        if (symbol_.isNull() || symbolColour_ != secondary || symbol_.devicePixelRatio() != ratio) {
            symbol_ = Symbols::tinted(QStringLiteral("folder"), symbolSize, secondary, ratio);
            symbolColour_ = secondary;
        }
        // QRect::center() rounds down here, hence the added pixel: in a row 24 high starting at y
        // 0 the centre is 11, so the symbol starts at 11 - 8 + 1 = 4 and leaves 4 pixels above and
        // below.
        const QRect symbol(rect.left(), rect.center().y() - symbolSize / 2 + 1, symbolSize, symbolSize);
        painter->drawPixmap(symbol, symbol_);
        const QRect text = rect.adjusted(symbolSize + symbolSpacing, 0, 0, 0);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::WindowText));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(item.text, Qt::ElideRight, text.width()));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // A row starts one indentation further in than its parent, and the top level is indented for
        // the arrows.
        const int depth = (index.parent().isValid() ? 1 : 0) + (view_.rootIsDecorated() ? 1 : 0);
        // With a viewport of 300, an indentation of 20 and arrows at the top level, a group row
        // gets 280 and a words row 260. The lower bound keeps a very narrow view from giving a
        // negative width.
        const int width = std::max(0, view_.viewport()->width() - depth * view_.indentation());
        if (!index.parent().isValid())
            return {width, std::max(option.fontMetrics.height(), symbolSize) + 2 * rowPadding};
        const int row = view_.rows().groupRow(index);
        if (const TextLabel* label = view_.wordsLabel(row)) return {width, label->heightForWidth(width)};
        // Without a label the row takes no height; opened() places one, and showWords() then lays
        // the rows out again.
        return {width, 0};
    }

private:
    LearnedKeywordsView& view_;
    mutable QPixmap symbol_;
    mutable QColor symbolColour_;
};

}  // namespace

// The words already read stay in loaded_, since they are keyed by group id and not by row.
void LearnedKeywordsModel::setItems(std::vector<FolderMenuItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
}

// A words row of group row 2 carries the id 3 and so gives 2, the same as the group row itself. An
// index of another model gives -1.
int LearnedKeywordsModel::groupRow(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    return index.internalId() == groupRowID ? index.row() : int(index.internalId()) - 1;
}

// An empty answer is stored as well, so a group without words is not asked for again under the
// same generation. The result tells the view whether its label needs new text, because dataChanged
// does not reach the label.
bool LearnedKeywordsModel::load(int row, qint64 generation, const Classifier& classifier) {
    if (row < 0 || size_t(row) >= items_.size()) return false;
    const qint64 id = items_[size_t(row)].id;
    const auto found = loaded_.constFind(id);
    if (found != loaded_.cend() && found->generation == generation) return false;
    loaded_.insert(id, {generation, classifier.learnedKeywords(id, wordLimit)});
    const QModelIndex words = wordsIndex(row);
    emit dataChanged(words, words);
    return true;
}

QStringList LearnedKeywordsModel::words(int row) const {
    if (row < 0 || size_t(row) >= items_.size()) return {};
    return loaded_.value(items_[size_t(row)].id).words;
}

// A group never read and one read without words give the same text.
QString LearnedKeywordsModel::wordsText(int row) const {
    const QStringList read = words(row);
    return read.isEmpty() ? noWords : read.join(QStringLiteral(" · "));
}

QModelIndex LearnedKeywordsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid())
        return size_t(row) < items_.size() ? createIndex(row, 0, groupRowID) : QModelIndex();
    if (parent.internalId() != groupRowID || row != 0) return {};
    // The added one keeps the words row of group 0 (id 1) apart from the group rows, whose id is
    // 0.
    return createIndex(0, 0, quintptr(parent.row()) + 1);
}

QModelIndex LearnedKeywordsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == groupRowID) return {};
    return createIndex(int(child.internalId()) - 1, 0, groupRowID);
}

int LearnedKeywordsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(items_.size());
    // Each group reports its child before any words are read, so that the tree offers an arrow to
    // open it.
    return parent.internalId() == groupRowID ? 1 : 0;
}

int LearnedKeywordsModel::columnCount(const QModelIndex&) const { return 1; }

QVariant LearnedKeywordsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const int row = groupRow(index);
    if (row < 0 || size_t(row) >= items_.size()) return {};
    // The path serves as the tool tip too, since the painted line may be elided.
    if (index.internalId() == groupRowID) return items_[size_t(row)].path;
    return role == Qt::DisplayRole ? QVariant(wordsText(row)) : QVariant();
}

Qt::ItemFlags LearnedKeywordsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

LearnedKeywordsView::LearnedKeywordsView(AppState& state, QWidget* parent)
    : QTreeView(parent), state_(state), rows_(new LearnedKeywordsModel(this)) {
    setObjectName(QStringLiteral("learnedKeywords"));
    setModel(rows_);
    setItemDelegate(new LearnedKeywordsDelegate(*this));
    setHeaderHidden(true);
    // Uniform heights would let the tree measure one row for all, which would not suit one-line
    // groups beside wrapped words.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows lie on the section's box, not on a white list.
    viewport()->setAutoFillBackground(false);

    connect(this, &QTreeView::expanded, this, &LearnedKeywordsView::opened);
    connect(this, &QTreeView::collapsed, this, &LearnedKeywordsView::closed);
    connect(&state_, &AppState::folderNodesChanged, this, &LearnedKeywordsView::takeGroups);
    connect(&state_, &AppState::folderPathsChanged, this, &LearnedKeywordsView::takeGroups);
    connect(&state_, &AppState::modelGenerationChanged, this, &LearnedKeywordsView::refreshOpenRows);
    // Words are matched by group id and generation alone, so entries kept past the closing could
    // be taken for those of an equal id in the next library.
    connect(&state_, &AppState::libraryWillClose, this, [this] { rows_->forget(); });
    takeGroups();
}

// Expanding emits the same signal as a click, so opened() runs here too and fills the row.
void LearnedKeywordsView::setOpen(int row, bool open) { setExpanded(rows_->groupIndex(row), open); }

TextLabel* LearnedKeywordsView::wordsLabel(int row) const {
    return qobject_cast<TextLabel*>(indexWidget(rows_->wordsIndex(row)));
}

QModelIndex LearnedKeywordsView::lastShownRow() const {
    const int count = rows_->rowCount();
    if (count == 0) return {};
    return isOpen(count - 1) ? rows_->wordsIndex(count - 1) : rows_->groupIndex(count - 1);
}

void LearnedKeywordsView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    // Rows still open after forget() has dropped their words are read again here.
    refreshOpenRows();
}

void LearnedKeywordsView::takeGroups() {
    std::vector<FolderMenuItem> items = state_.folderMenuItems();
    // An unchanged list is left alone, which spares the reset and keeps the labels in place.
    if (items == rows_->items()) return;
    // The reset closes every row; those whose groups remain are opened again.
    const QSet<qint64> wereOpen = openGroups_;
    // The reset emits no collapsed signal, so the set is emptied by hand and refilled by opened().
    // With groups 3 and 7 open and only 7 in the new list, it ends up holding 7.
    openGroups_.clear();
    rows_->setItems(std::move(items));
    for (int row = 0; row < rows_->rowCount(); ++row)
        if (wereOpen.contains(rows_->items()[size_t(row)].id)) setOpen(row, true);
}

void LearnedKeywordsView::opened(const QModelIndex& index) {
    const int row = rows_->groupRow(index);
    if (row < 0) return;
    openGroups_.insert(rows_->items()[size_t(row)].id);
    const QModelIndex words = rows_->wordsIndex(row);
    if (!indexWidget(words)) setIndexWidget(words, new WordsLabel);
    rows_->load(row, state_.modelGeneration(), *state_.classifier());
    // This runs even when load() read nothing, because after a reset the label is new and still
    // lacks the cached words.
    showWords(row);
}

void LearnedKeywordsView::closed(const QModelIndex& index) {
    const int row = rows_->groupRow(index);
    // Just the mark goes; the words stay cached for the next opening.
    if (row >= 0) openGroups_.remove(rows_->items()[size_t(row)].id);
}

void LearnedKeywordsView::refreshOpenRows() {
    for (int row = 0; row < rows_->rowCount(); ++row)
        if (isOpen(row) && rows_->load(row, state_.modelGeneration(), *state_.classifier())) showWords(row);
}

void LearnedKeywordsView::showWords(int row) {
    TextLabel* label = wordsLabel(row);
    if (!label) return;
    const QString text = rows_->wordsText(row);
    if (label->text() == text) return;
    label->setText(text);
    // The row's height follows the label's wrapped text.
    doItemsLayout();
}

}  // namespace tessora
