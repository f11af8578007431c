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

// A titled group of inspector rows: a small, muted heading in capitals above its content. The heading
// is upper-cased by Qt, so umlauts stay ("STICHWÖRTER").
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

// A faint rounded backdrop behind one widget, tinted from the text colour so that it suits light and
// dark palettes alike.
class FilledBox : public QWidget {
    Q_OBJECT

public:
    FilledBox(QWidget* content, qreal opacity, int padding, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

// The "Ablage" button: where the document lies, behind its symbol and ahead of a chevron that hints at
// the menu a press opens. A long group path is shortened in the middle, so its last group stays readable.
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

// Five star buttons filled up to the rating, with a summary such as "3 von 5 Sternen" behind them. Only
// the star of the current rating counts as checked, so a screen reader names exactly one as selected.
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

// A long read-only text that can be selected and copied. It grows to the height of its wrapped lines and
// leaves scrolling to the inspector around it. Lines are laid out once per width and only the visible
// ones are drawn, so a text of many thousand lines stays quick.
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

// A small button right-aligned on a row of its own; callers hide the row while the button has nothing
// to do. The row keeps its room while hidden, so that nothing below it moves when the button comes and
// goes as the user types.
class TrailingButton : public QWidget {
    Q_OBJECT

public:
    TrailingButton(const QString& title, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

}  // namespace tessora
