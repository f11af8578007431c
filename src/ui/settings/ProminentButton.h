#pragma once

#include <QPushButton>

namespace tessora {

// The main button of a view: the default button, filled with the accent colour while it is usable
// (kept in step when the palette changes); disabled it looks like any disabled button. Outside a
// dialog being the default button gives it no keyboard shortcut. GUI thread only.
class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();
};

}  // namespace tessora
