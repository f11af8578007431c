#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "ui/window/TextLabel.h"

namespace tessora {

// A label of one line of plain text in a text style and tone (TextLabel) that shortens its text with
// "…" where the text is wider than the label: in the middle for paths, at the end for names. It asks for
// the width of its whole text but gives way to any narrower width a layout offers, so a long text never
// widens its pane. GUI thread only.
class ElidedLabel : public TextLabel {
    Q_OBJECT

public:
    ElidedLabel(const QFont& font, Tone tone, Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    bool isElided() const { return text() != fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString fullText_;
    Qt::TextElideMode mode_;
};

}  // namespace tessora
