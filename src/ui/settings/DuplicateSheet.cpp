// The rows' texts are drawn, and their parts placed in one function (placeGroup) for painting, for the
// height and for the button, so the three always agree. The button is a real one, laid over its row, so
// that it takes the keyboard focus and assistive tools see it.
#include "ui/settings/DuplicateSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "storage/Formatting.h"
#include "ui/window/Color.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"
#include "ui/window/UnavailableView.h"

namespace tessora {

namespace {

const QSize sheetSize(560, 440);
constexpr int sheetPadding = 20;
constexpr int sheetSpacing = 12;
constexpr int rowInset = 10;     // the row's content from the list's edges
constexpr int rowPadding = 4;    // above and below the row's content, beyond the inset's half
constexpr int itemSpacing = 6;   // between the lines of a row
constexpr int sizeSpacing = 12;  // between a name and its size

QFont headlineFont() { return TextStyle::callout(QFont::Medium); }

// The places of one row's parts. names[i] and sizes[i] belong to documents[i] of the group, so
// both vectors are as long as its document list.
struct GroupPlaces {
    QRect headline;
    std::vector<QRect> names;
    std::vector<QRect> sizes;
    QRect button;
    int bottom = 0;  // one past the row's last pixel
};

GroupPlaces placeGroup(const QRect& rect, const DuplicateGroup& group, QSize button) {
    GroupPlaces places;
    const int left = rect.left() + rowInset;
    const int width = std::max(0, rect.width() - 2 * rowInset);
    int y = rect.top() + rowInset / 2 + rowPadding;
    places.headline = QRect(left, y, width, QFontMetrics(headlineFont()).height());
    // QRect::bottom() is the last pixel inside the rectangle, so one is added to reach the first
    // free one.
    y = places.headline.bottom() + 1 + itemSpacing;
    const QFontMetrics body(TextStyle::body());
    const QFontMetrics caption(TextStyle::caption());
    const int lineHeight = std::max(body.height(), caption.height());
    for (const LibraryDocument& document : group.documents) {
        // The size is measured first and set flush right; the name gets what is left. In a row 520
        // wide starting at 0, a size 60 wide lies at 450 and the name runs from 10 for 428 pixels,
        // leaving the gap of 12. A very narrow row gives the name width 0, not a negative one.
        const int sizeWidth = caption.horizontalAdvance(Formatting::fileSize(document.size));
        places.sizes.emplace_back(left + width - sizeWidth, y, sizeWidth, lineHeight);
        places.names.emplace_back(left, y, std::max(0, width - sizeWidth - sizeSpacing), lineHeight);
        y += lineHeight + itemSpacing;
    }
    places.button = QRect(QPoint(left, y), button);
    places.bottom = places.button.bottom() + 1 + rowPadding + rowInset / 2;
    return places;
}

// Draws the texts and the separator of a row. The groups are looked up by row number without a
// bounds check, which holds because the view only asks for rows of the sheet's own model.
class DuplicateGroupDelegate : public QStyledItemDelegate {
public:
    DuplicateGroupDelegate(DuplicateSheet& sheet, QListView& view)
        : QStyledItemDelegate(&view), sheet_(sheet), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const DuplicateGroup& group = sheet_.groups().groups()[size_t(index.row())];
        // The button isn't drawn here, but its size is still needed so that the places match those
        // of sizeHint and showGroups.
        const GroupPlaces places = placeGroup(option.rect, group, sheet_.keepOldestSize());
        const QPalette& palette = option.palette;
        painter->save();
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(headlineFont());
        painter->drawText(places.headline, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        const QFont body = TextStyle::body();
        const QFont caption = TextStyle::caption();
        for (size_t i = 0; i < group.documents.size(); ++i) {
            const LibraryDocument& document = group.documents[i];
            painter->setFont(body);
            painter->setPen(palette.color(QPalette::Text));
            // The name is shortened with an ellipsis to its own rectangle, so a long one can't run
            // into the size.
            painter->drawText(
                places.names[i], Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(body).elidedText(document.name, Qt::ElideRight, places.names[i].width()));
            painter->setFont(caption);
            painter->setPen(Color::secondary(palette));
            painter->drawText(places.sizes[i], Qt::AlignRight | Qt::AlignVCenter,
                              Formatting::fileSize(document.size));
        }
        // A line separates neighbouring rows, so the last row gets none: of three rows, rows 0 and
        // 1 draw one. It lies on the row's own last pixel line.
        if (index.row() + 1 < index.model()->rowCount()) {
            painter->setPen(Color::withOpacity(palette.color(QPalette::Text), 0.12));
            painter->drawLine(option.rect.left() + rowInset, option.rect.bottom(),
                              option.rect.right() - rowInset, option.rect.bottom());
        }
        painter->restore();
    }

    // The rectangle starts at 0, so its bottom value is the row's height. The width is that of the
    // viewport, not of the option, so a row is as wide as the visible area.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int width = view_.viewport()->width();
        const DuplicateGroup& group = sheet_.groups().groups()[size_t(index.row())];
        return {width, placeGroup(QRect(0, 0, width, 0), group, sheet_.keepOldestSize()).bottom};
    }

private:
    DuplicateSheet& sheet_;
    QListView& view_;
};

// Filled with the accent, as the main action of its row; the fill follows a switch of the palette.
QPushButton* makeKeepOldestButton(QWidget* parent) {
    auto* button = new ProminentButton(DuplicateSheet::keepOldestTitle, parent);
    button->setObjectName(QStringLiteral("keepOldestButton"));
    button->setFont(TextStyle::caption());
    // Return answers no button of the sheet: only a click, or Space on the focused button, acts.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

DuplicateGroupsModel::DuplicateGroupsModel(const AppState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    refresh();
}

// Takes a new copy of the model's groups inside a reset. The reset makes the view drop its index
// widgets, so the buttons must be set again afterwards, as showGroups does.
void DuplicateGroupsModel::refresh() {
    beginResetModel();
    groups_ = state_.duplicateGroups();
    endResetModel();
}

QString DuplicateGroupsModel::headline(const DuplicateGroup& group) {
    return QString::number(group.documents.size()) + QStringLiteral(" Dokumente mit identischem Inhalt");
}

// The list is flat, so a valid parent has no children.
int DuplicateGroupsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(groups_.size());
}

QVariant DuplicateGroupsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= groups_.size() || role != Qt::DisplayRole) return {};
    return headline(groups_[size_t(index.row())]);
}

// The groups model is created in the initializer list, before the view and its delegate, which
// reads the groups through the sheet. The call of showGroups comes last because it needs the list,
// the empty view and the delegate in place.
DuplicateSheet::DuplicateSheet(AppState& state, QWidget* parent)
    : QDialog(parent), state_(state), groups_(new DuplicateGroupsModel(state, this)) {
    setObjectName(QStringLiteral("duplicateSheet"));
    setWindowTitle(QStringLiteral("Duplikate"));
    setFixedSize(sheetSize);

    auto* title =
        new TextLabel(QStringLiteral("Duplikate"), TextStyle::headline(), TextLabel::Tone::primary, this);
    close_ = new QPushButton(QStringLiteral("Schließen"), this);
    close_->setObjectName(QStringLiteral("closeButton"));
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close_);

    empty_ = new UnavailableView(QStringLiteral("doc.on.doc"), QStringLiteral("Keine Duplikate"),
                                 QStringLiteral("Alle Dokumente haben unterschiedliche Inhalte."), this);
    empty_->setObjectName(QStringLiteral("noDuplicates"));
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("duplicateGroups"));
    list_->setModel(groups_);
    list_->setItemDelegate(new DuplicateGroupDelegate(*this, *list_));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The rows' buttons take the focus; the list itself has nothing to select.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row's height grows with its number of documents, so the view must ask for each size.
    // Adjust lays the rows out again when the viewport changes its width, for instance when the
    // scroll bar appears.
    list_->setUniformItemSizes(false);
    list_->setResizeMode(QListView::Adjust);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    layout->setSpacing(sheetSpacing);
    layout->addLayout(header);
    layout->addWidget(empty_, 1);
    layout->addWidget(list_, 1);

    connect(&state_, &AppState::duplicateGroupsChanged, this, &DuplicateSheet::showGroups);
    showGroups();
}

// Measures an unshown button with the same title and font once and keeps the result, as painting
// asks for it for each row. A default QSize is invalid, which marks the value as not yet measured.
QSize DuplicateSheet::keepOldestSize() const {
    if (!keepOldestSize_.isValid()) {
        QPushButton prototype(DuplicateSheet::keepOldestTitle);
        prototype.setFont(TextStyle::caption());
        prototype.setStyle(style());
        keepOldestSize_ = prototype.sizeHint();
    }
    return keepOldestSize_;
}

// Null for a row that doesn't exist or has no widget. The index widget is the transparent holder,
// so the button is looked up among its children.
QPushButton* DuplicateSheet::keepOldestButton(int row) const {
    const QModelIndex index = groups_->index(row);
    if (!index.isValid()) return nullptr;
    QWidget* holder = list_->indexWidget(index);
    return holder ? holder->findChild<QPushButton*>() : nullptr;
}

// Finds the earliest addedAt. The strict comparison lets the first of equals win: with the times
// 5, 3 and 3, the second document is kept. A group without documents gives no id.
std::optional<qint64> DuplicateSheet::documentToKeep(const DuplicateGroup& group) {
    const LibraryDocument* kept = nullptr;
    for (const LibraryDocument& document : group.documents)
        if (!kept || document.addedAt < kept->addedAt) kept = &document;
    if (!kept) return std::nullopt;
    return kept->id;
}

void DuplicateSheet::keepOldest(int row) {
    if (row < 0 || size_t(row) >= groups_->groups().size()) return;
    // A copy: the model's answer replaces the list this group lies in.
    const DuplicateGroup group = groups_->groups()[size_t(row)];
    if (const std::optional<qint64> kept = documentToKeep(group)) state_.trashDuplicates(group, *kept);
}

// The refresh must come first, since it discards the old row widgets and sets the row count that
// the rest relies on. Either the empty view or the list is visible, and each row then gets a new
// holder with its button.
void DuplicateSheet::showGroups() {
    groups_->refresh();
    const bool none = groups_->rowCount() == 0;
    empty_->setVisible(none);
    list_->setVisible(!none);
    for (int row = 0; row < groups_->rowCount(); ++row) {
        const DuplicateGroup& group = groups_->groups()[size_t(row)];
        // Over the whole row, transparent, with the button where the row leaves room for it.
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        // Only the button's top is used. It depends on the font heights and the number of
        // documents, not on the width, so an empty rectangle at 0 gives the offset from the top of
        // the row.
        const GroupPlaces places = placeGroup(QRect(0, 0, 0, 0), group, keepOldestSize());
        column->setContentsMargins(rowInset, places.button.top(), rowInset, 0);
        column->setSpacing(0);
        auto* line = new QHBoxLayout;
        QPushButton* button = makeKeepOldestButton(holder);
        line->addWidget(button);
        line->addStretch(1);
        column->addLayout(line);
        column->addStretch(1);
        // After the click is done: the model's answer replaces the rows and this button with them.
        connect(
            button, &QPushButton::clicked, this,
            [this, hash = group.hash] {
                // The group is found by its hash, not by the row at the time of the click, because
                // the list may have been refreshed before the queued call runs. If row 0 has gone
                // meanwhile, a group clicked in row 2 is found in row 1; if the group itself has
                // gone, nothing happens.
                const auto& groups = groups_->groups();
                const auto found = std::find_if(groups.begin(), groups.end(),
                                                [&](const DuplicateGroup& g) { return g.hash == hash; });
                if (found != groups.end()) keepOldest(int(found - groups.begin()));
            },
            Qt::QueuedConnection);
        // The view takes ownership of the holder, which was made without a parent, and keeps it
        // over the row.
        list_->setIndexWidget(groups_->index(row), holder);
    }
}

}  // namespace tessora
