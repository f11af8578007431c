#pragma once

#include <QPalette>
#include <QWidget>

#include "storage/ClassificationRecords.h"
#include "ui/window/Capsule.h"

namespace tessora {

// The suggestion chip of an inbox document: an arrow, the proposed group's name and the confidence in
// percent on a capsule, green from the threshold on, orange from 0.45, else in the secondary colour.
// Its tooltip names the group's path. The static functions serve item delegates.
class SuggestionChip : public CapsuleView {
    Q_OBJECT

public:
    SuggestionChip(const FilingSuggestion& suggestion, double threshold, QWidget* parent = nullptr);
    void setSuggestion(const FilingSuggestion& suggestion, double threshold);

    // The chip colour for confidence c and threshold t: c ≥ t green, else c ≥ 0.45 orange, else secondary.
    static QColor color(double confidence, double threshold, const QPalette& palette);
    // "Vorschlag: " + the group path + " (" + percent + ")".
    static QString toolTipText(const FilingSuggestion& suggestion);
    static Capsule capsuleOf(const FilingSuggestion& suggestion, double threshold, const QPalette& palette);

protected:
    Capsule capsule() const override;

private:
    FilingSuggestion suggestion_;
    double threshold_;
};

}  // namespace tessora
