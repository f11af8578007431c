#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <functional>

namespace tessora {

// A symbol (Symbols.h) drawn in one colour as a square of a size in device-independent pixels, for the
// symbols that stand in a strip or pane beside text. The colour is taken from the widget's palette each
// time it is drawn, so an accent or secondary symbol follows a switch to a dark theme. It is decoration:
// assistive technologies find no name on it. GUI thread only.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    using Colour = std::function<QColor(const QPalette&)>;

    SymbolView(const QString& symbol, qreal size, Colour colour, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    QColor colour() const { return colour_(palette()); }
    QSize sizeHint() const override;

    // The size at which a symbol matches a line of text in the font.
    static qreal sizeFor(const QFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal size_;
    Colour colour_;
};

}  // namespace tessora
