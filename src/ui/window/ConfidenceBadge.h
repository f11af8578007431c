#pragma once

#include <QPalette>
#include <QWidget>

#include "ui/window/Capsule.h"

namespace tessora {

// The confidence of a suggestion on a capsule: the percentage, "·" and a word ("wenig Training",
// "sicher", "unsicher", "sehr unsicher") in the word's colour. The static functions serve item
// delegates.
class ConfidenceBadge : public CapsuleView {
    Q_OBJECT

public:
    ConfidenceBadge(double confidence, bool trained, double threshold, QWidget* parent = nullptr);
    void setConfidence(double confidence, bool trained, double threshold);

    // Not trained: "wenig Training"; else c ≥ t "sicher", c ≥ 0.75 × t "unsicher", else "sehr unsicher".
    static QString word(double confidence, bool trained, double threshold);
    // Secondary, green, orange and secondary for those words.
    static QColor color(double confidence, bool trained, double threshold, const QPalette& palette);
    static Capsule capsuleOf(double confidence, bool trained, double threshold, const QPalette& palette);

protected:
    Capsule capsule() const override;

private:
    double confidence_ = 0;
    bool trained_ = false;
    double threshold_ = 0;
};

}  // namespace tessora
