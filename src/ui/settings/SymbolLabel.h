#pragma once

#include <QLabel>
#include <QWidget>

#include "ui/window/TextLabel.h"

namespace tessora {

class SymbolView;

// A symbol (Symbols.h) followed by a text, both in one colour: the palette's text colour, the secondary
// colour, the accent, the application's orange for warnings or green for success. The symbol is drawn as
// large as a line of the font and kept in the colour when the palette changes. Without a text only the symbol
// shows. Long texts wrap beside the symbol. GUI thread only.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    enum class Tone { primary, secondary, accent, warning, success };

    SymbolLabel(const QString& symbol, const QString& text, const QFont& font, Tone tone,
                QWidget* parent = nullptr);

    QString symbol() const;
    Tone tone() const { return tone_; }
    QString text() const { return text_->text(); }
    void setText(const QString& text);
    // The text's label, to make it selectable or to bound its width.
    TextLabel* label() const { return text_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    static QColor colour(Tone tone, const QPalette& palette);
    void applyTone();

    Tone tone_;
    SymbolView* icon_ = nullptr;
    TextLabel* text_ = nullptr;
};

}  // namespace tessora
