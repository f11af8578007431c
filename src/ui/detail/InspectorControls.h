#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>

class QLabel;
class QVBoxLayout;

// The small views the inspector is made of. GUI thread only.
namespace tessora {

// One titled section: the title in capitals (full Unicode upper-casing: "STICHWÖRTER") in the caption
// font, semibold, secondary, then the section's content, 6 apart.
class InspectorSection : public QWidget {
    Q_OBJECT

public:
    InspectorSection(const QString& title, QWidget* parent = nullptr);
    // Where the content goes, below the title.
    QVBoxLayout* content() const { return content_; }
    static QString displayedTitle(const QString& title) { return title.toUpper(); }

private:
    QVBoxLayout* content_;
};

// A rounded box (corner radius 6) filled with the text colour at a low opacity around one widget,
// padded on all edges.
class FilledBox : public QWidget {
    Q_OBJECT

public:
    FilledBox(QWidget* content, qreal opacity, int padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

// The "Ablage" button: a symbol, where the document lies (one line, cut in the middle when too long)
// and the up-and-down chevrons, on a filled rounded box; pressing it opens its menu.
class PlacementButton : public QToolButton {
    Q_OBJECT

public:
    explicit PlacementButton(QWidget* parent = nullptr);
    void setPlacement(const QString& symbol, const QString& path);
    const QString& symbol() const { return symbol_; }
    const QString& path() const { return path_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString path_;
};

// The rating: five plain star buttons, filled up to the rating, and "n von 5 Sternen" at the end.
// Star n is checked, for assistive technologies "ausgewählt", only when n is the rating.
class RatingStars : public QWidget {
    Q_OBJECT

public:
    explicit RatingStars(QWidget* parent = nullptr);
    void setRating(qint64 rating);
    QToolButton* star(int n) const { return stars_.at(n - 1); }
    QLabel* summary() const { return summary_; }
    Q_SIGNAL void starPressed(int n);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showRating();

    std::array<QToolButton*, 5> stars_{};
    QLabel* summary_;
    qint64 rating_ = 0;
};

// A long plain text, read-only and selectable for copying, as high as all its wrapped lines: it has no
// scroll bars of its own, the view around it scrolls. Its lines are laid out once for each width it
// gets, and only the lines in view are drawn, so a text of many thousand lines stays quick.
class FullTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit FullTextView(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lays the lines out at the width the view has by the time the posted layout requests are done.
    void fitHeightSoon();
    void fitHeight();

    QString text_;
    int fittedWidth_ = -1;
};

// A small bordered button at the end of a row of its own; the row shows while the button applies.
class TrailingButton : public QWidget {
    Q_OBJECT

public:
    TrailingButton(const QString& title, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

}  // namespace tessora
