#pragma once

#include <QHBoxLayout>
#include <QMargins>
#include <QVariantAnimation>
#include <QWidget>

namespace tessora {

// A floating capsule of the status overlay: a row of widgets on a pill of the window's colour, framed by
// a faint line in the text colour and lifted by a soft shadow, which the widget draws in a margin of
// its own around the pill. It arrives and departs with an animation of its presence (0 gone, 1 there):
// fading, and for a capsule that enters from below also sliding up from the bottom edge; a departed
// capsule is hidden. The overlay places it (StatusOverlay) and follows presenceChanged(). GUI thread
// only.
class OverlayCapsule : public QWidget {
    Q_OBJECT

public:
    struct Frame {
        int spacing = 10;                // between the row's elements
        QMargins padding{14, 8, 14, 8};  // around the row, inside the pill
        qreal shadowOpacity = 0.12;
        int shadowRadius = 8;
        int shadowOffset = 2;  // downwards
        bool entersFromBelow = false;
    };

    // The length of an arrival or departure.
    static constexpr int animationMilliseconds = 180;

    OverlayCapsule(const Frame& frame, QWidget* parent = nullptr);

    // The row the subclass fills.
    QHBoxLayout* row() const { return row_; }
    bool entersFromBelow() const { return frame_.entersFromBelow; }
    // Where the pill lies inside the widget: the margins kept for the shadow.
    QMargins shadowMargins() const;

    // Shows the capsule, animated unless `animated` is false; nothing when it is there or arriving.
    void arrive(bool animated = true);
    // Hides it after the departure's animation; nothing when it is gone or departing.
    void depart();
    // Whether it is there or arriving (not departing or gone).
    bool isPresent() const { return present_; }
    qreal presence() const { return presence_; }

    Q_SIGNAL void presenceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setPresence(qreal presence);

    Frame frame_;
    QHBoxLayout* row_;
    QVariantAnimation animation_;
    bool present_ = false;
    qreal presence_ = 0;
};

}  // namespace tessora
