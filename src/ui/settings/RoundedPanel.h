#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>
#include <functional>

namespace tessora {

// A plain container drawn as a rounded rectangle filled with a colour taken from the palette at each
// paint, so that it follows a switch between light and dark themes. Its layout holds the content.
// GUI thread only.
class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    using Fill = std::function<QColor(const QPalette&)>;

    RoundedPanel(Fill fill, qreal radius, QWidget* parent = nullptr);

    // The fill for the current palette.
    QColor fillColour() const { return fill_(palette()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
    qreal radius_;
};

}  // namespace tessora
