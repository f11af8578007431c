#pragma once

#include <QLabel>
#include <QString>

namespace tessora {

// A label of plain text shown on at most `maxLines` lines of its width: the text wraps at word
// boundaries (anywhere inside a word longer than the width) and its last shown line ends in "…" when
// more text follows; the lines follow the label's alignment. Its height follows the width, and never
// more than its maximum width counts, so a layout can centre a bounded label; its own width never
// holds a layout back. GUI thread only.
class ClampedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ClampedLabel(int maxLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }
    // The lines shown at `width` pixels, joined by line feeds.
    QString clamped(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showClamped();

    int maxLines_;
    QString fullText_;
};

}  // namespace tessora
