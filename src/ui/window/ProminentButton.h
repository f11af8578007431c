#pragma once

#include <QPushButton>

// The one button of a strip or pane that stands out: filled flat with the accent colour, its title in
// the colour the palette gives text on the accent, kept in step when the palette changes (a switch to a
// dark theme). The fill is the accent moved just far enough from the title's colour that the title reads
// (contrast 4.5), since many accents are light and styles shade a button's colour lighter still.
// Disabled it looks like any disabled button. GUI thread only.
namespace tessora {

class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& title, QWidget* parent = nullptr);

    // The fill of an enabled button at rest on the palette.
    static QColor fillColour(const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyAccent();
};

}  // namespace tessora
