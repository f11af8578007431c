#pragma once

#include <QPushButton>

// The one button of a strip or pane that stands out: filled with the accent colour, its title in the
// colour the palette gives text on the accent, kept in step when the palette changes (a switch to a
// dark theme). Disabled it looks like any disabled button. GUI thread only.
namespace tessora {

class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(const QString& title, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();
};

}  // namespace tessora
