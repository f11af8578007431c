#pragma once

#include <QPushButton>

// A button drawn as a link: flat, its title in the accent colour (kept in step when the palette
// changes), the pointing hand over it. It is still a button for the keyboard and for assistive
// technologies. GUI thread only.
namespace tessora {

class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& title, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAccent();
};

}  // namespace tessora
