/*
 * Sorts a confidence into one of four levels and turns the level into a word and a colour, shown
 * with the percentage on a capsule. word() and color() both go through level(), so they agree for
 * the same input. A widget keeps its last three values and hands them to capsuleOf(), the same
 * path that a delegate takes without a widget.
 */
#include "ui/window/ConfidenceBadge.h"

#include "storage/Formatting.h"
#include "ui/window/Color.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

enum class Level { untrained, safe, unsure, veryUnsure };

// The training flag is tested first, so an untrained 0.95 is still untrained. With a threshold of
// 0.8 the lower bound is 0.75 × 0.8 = 0.6: 0.85 is safe, 0.7 unsure, 0.5 veryUnsure.
Level level(double confidence, bool trained, double threshold) {
    if (!trained) return Level::untrained;
    if (confidence >= threshold) return Level::safe;
    if (confidence >= 0.75 * threshold) return Level::unsure;
    return Level::veryUnsure;
}

}  // namespace

ConfidenceBadge::ConfidenceBadge(double confidence, bool trained, double threshold, QWidget* parent)
    : CapsuleView(parent) {
    setToolTip(QStringLiteral("Je höher der Wert, desto sicherer ist die Zuordnung."));
    setConfidence(confidence, trained, threshold);
}

void ConfidenceBadge::setConfidence(double confidence, bool trained, double threshold) {
    confidence_ = confidence;
    trained_ = trained;
    threshold_ = threshold;
    // capsule() reads the three fields, so they are stored before inputsChanged(); the accessible
    // name is a text of its own and has to be rebuilt with them.
    setAccessibleName(Formatting::spokenPercent(confidence) + QStringLiteral(", ") +
                      word(confidence, trained, threshold));
    inputsChanged();
}

QString ConfidenceBadge::word(double confidence, bool trained, double threshold) {
    switch (level(confidence, trained, threshold)) {
        case Level::untrained:
            return QStringLiteral("wenig Training");
        case Level::safe:
            return QStringLiteral("sicher");
        case Level::unsure:
            return QStringLiteral("unsicher");
        case Level::veryUnsure:
            break;
    }
    return QStringLiteral("sehr unsicher");
}

QColor ConfidenceBadge::color(double confidence, bool trained, double threshold, const QPalette& palette) {
    switch (level(confidence, trained, threshold)) {
        case Level::safe:
            return Color::readable(Color::green(), palette);
        case Level::unsure:
            return Color::brakkaOrange(palette);
        // Both levels share the secondary colour, so only the word tells them apart.
        case Level::untrained:
        case Level::veryUnsure:
            break;
    }
    return Color::secondary(palette);
}

Capsule ConfidenceBadge::capsuleOf(double confidence, bool trained, double threshold,
                                   const QPalette& palette) {
    const QColor tint = color(confidence, trained, threshold, palette);
    const QFont font = TextStyle::caption2(QFont::Medium);
    Capsule badge;
    badge.items = {
        {Formatting::percent(confidence), {}, font, tint},
        {QStringLiteral("·"), {}, font, tint},
        {word(confidence, trained, threshold), {}, font, tint},
    };
    badge.spacing = 4;
    badge.padding = QMarginsF(6, 2, 6, 2);
    badge.fill = Color::withOpacity(tint, 0.12);
    return badge;
}

// The palette is read at each call, so the colours follow the widget's current one.
Capsule ConfidenceBadge::capsule() const { return capsuleOf(confidence_, trained_, threshold_, palette()); }

}  // namespace tessora
