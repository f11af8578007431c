/*
 * Builds a whole help page once, in the constructor, as nested widgets: the header, the sections
 * with a HelpBlockView for each block, and the footer. The small builders at the top give these
 * parts their common look. The scroll area is not told to resize its content, so each resize event
 * runs fitContent, which derives the page's height from the viewport's width. The footer's buttons
 * only pass a topic id to the callback; replacing the page is left to whoever supplied it.
 */
#include "ui/help/HelpTopicView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "storage/AppInfo.h"
#include "ui/help/HelpStyle.h"

namespace tessora {

namespace {

using helpstyle::TextStyle;

// A rounded rectangle of one colour behind its children: the background of tables and callouts.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(QColor fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path fills the whole widget with corners of radius 10; the children keep clear of
        // them through the margins of the panel's layout.
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Plain text is forced because a QLabel otherwise guesses the format and could take angle brackets
// in the text for markup. Wrapping is on for every label made here; a caller that needs a single
// line turns it off.
QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(font);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return result;
}

// The manual's running text: selectable, wrapping at the available width.
QLabel* paragraph(const HelpText& text, QWidget* parent) {
    QLabel* result = label(text.plain(), helpstyle::font(TextStyle::callout), parent);
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Setting a policy replaces the label's old one as a whole, including the height-for-width
    // flag that wrapping needs. Without the flag here, layouts would not ask how tall the text is
    // at the width it gets.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    result->setSizePolicy(policy);
    return result;
}

// Changes only WindowText, the role a label draws its text with, and returns the same label so
// that the call can be nested in another.
QLabel* coloured(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The parent must not be null: its device pixel ratio decides the resolution of the pixmap. If the
// theme has no such symbol, the label stays empty.
QLabel* symbolLabel(const QString& symbol, int size, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(parent);
    result->setPixmap(helpstyle::tintedSymbol(symbol, size, colour, parent->devicePixelRatioF()));
    result->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return result;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain frame line is drawn in WindowText, so fading that colour to 15 % gives a faint line
    // on light and dark palettes alike.
    palette.setColor(QPalette::WindowText, withAlpha(palette.color(QPalette::WindowText), 0.15));
    line->setPalette(palette);
    return line;
}

// Has no owner yet: the caller must install it with setLayout or put it into another layout with
// addLayout, which also hands over ownership.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Installs itself on the owner at once, so the owner must not have a layout yet.
QVBoxLayout* column(QWidget* owner, int spacing, int margin = 0) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// One block of a section, laid out by its kind.
class HelpBlockView : public QWidget {
public:
    HelpBlockView(const HelpBlock& block, QWidget* parent) : QWidget(parent) {
        QVBoxLayout* layout = column(this, 7);
        switch (block.kind) {
            case HelpBlock::Kind::text:
                // value(0) yields an empty text if the block has no items, where indexing would be
                // out of range.
                layout->addWidget(paragraph(block.items.value(0), this));
                break;
            case HelpBlock::Kind::steps:
            case HelpBlock::Kind::bullets:
                addList(block, layout);
                break;
            case HelpBlock::Kind::table:
                layout->addWidget(table(block.rows));
                break;
            case HelpBlock::Kind::tip:
                layout->addWidget(callout(block.items.value(0), "lightbulb", helpstyle::tint(*this)));
                break;
            case HelpBlock::Kind::warning:
                layout->addWidget(callout(block.items.value(0), "exclamationmark.triangle",
                                          helpstyle::warningColour(*this)));
                break;
        }
    }

private:
    // Steps numbered from 1, or bullets, each beside its item.
    void addList(const HelpBlock& block, QVBoxLayout* layout) {
        const bool numbered = block.kind == HelpBlock::Kind::steps;
        for (qsizetype i = 0; i < block.items.size(); ++i) {
            QHBoxLayout* line = row(9);
            QLabel* mark =
                coloured(label(numbered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("•"),
                               helpstyle::font(TextStyle::body), this),
                         helpstyle::tint(*this));
            // A mark such as "10." must stay on one line, but label has switched wrapping on.
            mark->setWordWrap(false);
            if (numbered) {
                // The fixed width with right alignment lines up the dots of the numbers and starts
                // all items at the same place.
                mark->setFixedWidth(20);
                mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
            }
            line->addWidget(mark, 0, Qt::AlignTop);
            line->addWidget(paragraph(block.items[i], this), 1);
            layout->addLayout(line);
        }
    }

    QWidget* table(const QList<HelpRow>& rows) {
        auto* panel = new RoundedPanel(withAlpha(palette().color(QPalette::WindowText), 0.035), this);
        QVBoxLayout* layout = column(panel, 0);
        // Replaces the zero margins set by column: the sides get air, while the top and bottom
        // come from the 8 pixels inside each row.
        layout->setContentsMargins(14, 0, 14, 0);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The line goes before every row but the first, so three rows get two lines and none
            // is left at the edges.
            if (i > 0) layout->addWidget(divider(panel));
            auto* line = new QWidget(panel);
            QHBoxLayout* cells = row(16);
            line->setLayout(cells);
            cells->setContentsMargins(0, 8, 0, 8);
            QLabel* key =
                label(rows[i].key.plain(), helpstyle::font(TextStyle::callout, QFont::Medium), line);
            // Each row is a layout of its own, so only a fixed key width makes the values of all
            // rows start in one column. A longer key wraps.
            key->setFixedWidth(190);
            key->setTextInteractionFlags(Qt::TextSelectableByMouse);
            cells->addWidget(key, 0, Qt::AlignTop);
            cells->addWidget(paragraph(rows[i].value, line), 1);
            // Gives assistive technology the row as one phrase, "key: value", since the two labels
            // are otherwise unrelated widgets.
            line->setAccessibleName(rows[i].key.plain() + QStringLiteral(": ") + rows[i].value.plain());
            layout->addWidget(line);
        }
        return panel;
    }

    QWidget* callout(const HelpText& text, const QString& symbol, const QColor& colour) {
        // The panel uses the symbol's colour at 9 % opacity, so a tip and a warning differ in both
        // symbol and background through one argument.
        auto* panel = new RoundedPanel(withAlpha(colour, 0.09), this);
        QHBoxLayout* line = row(10);
        panel->setLayout(line);
        line->setContentsMargins(12, 12, 12, 12);
        line->addWidget(symbolLabel(symbol, 16, colour, panel), 0, Qt::AlignTop);
        line->addWidget(paragraph(text, panel), 1);
        return panel;
    }
};

QWidget* header(const HelpTopic& topic, QWidget* parent) {
    auto* result = new QWidget(parent);
    QHBoxLayout* layout = row(14);
    result->setLayout(layout);
    QLabel* symbol = symbolLabel(topic.symbol, 30, helpstyle::tint(*parent), result);
    // The 30 pixel symbol sits in a fixed column of 36, so the title starts at the same place on
    // every page, even with an empty symbol.
    symbol->setFixedWidth(36);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* texts = new QWidget(result);
    QVBoxLayout* textLayout = column(texts, 6);
    textLayout->addWidget(label(topic.title, helpstyle::font(TextStyle::largeTitle, QFont::Bold), texts));
    QLabel* intro = label(topic.intro.plain(), helpstyle::font(TextStyle::title3), texts);
    textLayout->addWidget(coloured(intro, helpstyle::secondary(*parent)));
    layout->addWidget(texts, 1);
    return result;
}

QWidget* section(const HelpSection& section, QWidget* parent) {
    auto* result = new QWidget(parent);
    QVBoxLayout* layout = column(result, 10);
    layout->addWidget(
        label(section.heading.plain(), helpstyle::font(TextStyle::title3, QFont::DemiBold), result));
    for (const HelpBlock& block : section.blocks) layout->addWidget(new HelpBlockView(block, result));
    return result;
}

QPushButton* neighbourButton(const HelpTopic& topic, const QString& symbol, const QString& name,
                             const std::function<void(const QString&)>& open, QWidget* parent) {
    auto* button = new QPushButton(helpstyle::icon(symbol), topic.title, parent);
    button->setObjectName(name);
    // The lambda holds its own copies of the callback and the id, because the topic passed in
    // lives only as long as footer runs. With parent as the context, the connection ends when that
    // widget is destroyed.
    QObject::connect(button, &QPushButton::clicked, parent, [open, id = topic.id] { open(id); });
    return button;
}

QWidget* footer(const HelpTopic& topic, const std::function<void(const QString&)>& open, QWidget* parent) {
    auto* result = new QWidget(parent);
    QVBoxLayout* layout = column(result, 12);
    layout->addWidget(divider(result));
    QHBoxLayout* links = row(6);
    const HelpTopicView::Neighbours neighbours = HelpTopicView::neighbours(topic.id);
    if (neighbours.previous)
        links->addWidget(
            neighbourButton(*neighbours.previous, "chevron.left", "previousTopic", open, result));
    // The stretch keeps the next button at the right edge even on the first topic, which has no
    // previous button.
    links->addStretch(1);
    if (neighbours.next) {
        QPushButton* next = neighbourButton(*neighbours.next, "chevron.right", "nextTopic", open, result);
        next->setLayoutDirection(Qt::RightToLeft);  // the icon after the title
        links->addWidget(next);
    }
    layout->addLayout(links);
    QLabel* version = label(AppInfo::line(), helpstyle::font(TextStyle::caption), result);
    version->setObjectName("versionLine");
    layout->addWidget(coloured(version, helpstyle::secondary(*parent)));
    return result;
}

}  // namespace

HelpTopicView::HelpTopicView(const HelpTopic& topic, std::function<void(const QString&)> open,
                             QWidget* parent)
    : QScrollArea(parent), m_topicID(topic.id) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Window);

    // The page is at most 700 wide and centred in wider windows.
    auto* content = new QWidget(this);
    content->setBackgroundRole(QPalette::Window);
    QHBoxLayout* centring = row(0);
    content->setLayout(centring);
    // The margins of 32 lie inside the 700, so text is at most 636 wide.
    auto* page = new QWidget(content);
    page->setMaximumWidth(700);
    QVBoxLayout* layout = column(page, 24, 32);
    layout->addWidget(header(topic, page));
    for (const HelpSection& part : topic.sections) layout->addWidget(section(part, page));
    layout->addWidget(footer(topic, open, page));
    layout->addStretch(1);
    centring->addStretch(1);
    // The large factor gives the page nearly all the width until it reaches its maximum; the two
    // outer stretches share the rest. A content width of 1000 leaves 150 on each side.
    centring->addWidget(page, 1000);
    centring->addStretch(1);
    // Wrapped text is as tall as its width makes it: a layout that fixed its widget's minimum size would
    // use the height of the narrowest width and leave gaps at every other one.
    centring->setSizeConstraint(QLayout::SetNoConstraint);
    // Has to run after the header, sections and footer exist: the search reaches the layouts at
    // every depth, but one added later would keep its default constraint.
    for (QLayout* nested : content->findChildren<QLayout*>())
        nested->setSizeConstraint(QLayout::SetNoConstraint);
    setWidget(content);
}

// These are the resize events of the viewport, so a vertical scroll bar that appears and narrows
// it leads to another fit.
void HelpTopicView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitContent();
}

// The page's height follows from its width, as wrapped text needs.
void HelpTopicView::fitContent() {
    QWidget* content = widget();
    const int width = viewport()->width();
    // A page needing 1500 in a viewport 800 high becomes 1500 and scrolls; one needing 400 is
    // stretched to 800, so the background fills the view.
    content->resize(width, std::max(content->heightForWidth(width), viewport()->height()));
}

// Returns copies, so the result does not depend on the list staying alive. For the topics a, b, c
// the id b gives a and c, while a gives only the next one, b.
HelpTopicView::Neighbours HelpTopicView::neighbours(const QString& topicID, const QList<HelpTopic>& topics) {
    for (qsizetype i = 0; i < topics.size(); ++i) {
        if (topics[i].id != topicID) continue;
        Neighbours result;
        if (i > 0) result.previous = topics[i - 1];
        if (i + 1 < topics.size()) result.next = topics[i + 1];
        return result;
    }
    return {};
}

}  // namespace tessora
