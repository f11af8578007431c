/*
 * A filing suggestion and its threshold become a coloured capsule with an arrow, the folder's name
 * and a percentage. setSuggestion() stores both inputs and refreshes the texts, and capsule()
 * later builds the drawing from them with the current palette. The static functions hold the whole
 * appearance, so a caller without a widget gets the same chip.
 */
#include "ui/window/SuggestionChip.h"

#include "storage/Formatting.h"
#include "ui/window/Color.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr double orangeFrom = 0.45;

}  // namespace

SuggestionChip::SuggestionChip(const FilingSuggestion& suggestion, double threshold, QWidget* parent)
    : CapsuleView(parent) {
    setSuggestion(suggestion, threshold);
}

void SuggestionChip::setSuggestion(const FilingSuggestion& suggestion, double threshold) {
    suggestion_ = suggestion;
    threshold_ = threshold;
    setToolTip(toolTipText(suggestion));
    setAccessibleName(suggestion.folderName + ' ' + Formatting::spokenPercent(suggestion.confidence));
    // This comes last, once the two fields that capsule() reads are set.
    inputsChanged();
}

QColor SuggestionChip::color(double confidence, double threshold, const QPalette& palette) {
    // The threshold is tested first, so with a threshold of 0.4 a confidence of 0.42 is green
    // although it lies below orangeFrom. With 0.8, a confidence of 0.5 is orange and 0.3
    // secondary.
    if (confidence >= threshold) return Color::readable(Color::green(), palette);
    if (confidence >= orangeFrom) return Color::brakkaOrange(palette);
    return Color::secondary(palette);
}

QString SuggestionChip::toolTipText(const FilingSuggestion& suggestion) {
    return QStringLiteral("Vorschlag: ") + suggestion.folderPath + QStringLiteral(" (") +
           Formatting::percent(suggestion.confidence) + ')';
}

Capsule SuggestionChip::capsuleOf(const FilingSuggestion& suggestion, double threshold,
                                  const QPalette& palette) {
    const QColor tint = color(suggestion.confidence, threshold, palette);
    const QFont font = TextStyle::caption(QFont::Medium);
    Capsule chip;
    chip.items = {
        {{}, QStringLiteral("arrow.turn.down.right"), TextStyle::system(9, QFont::DemiBold), tint, 9},
        {suggestion.folderName, {}, font, tint},
        {Formatting::percent(suggestion.confidence), {}, font, Color::withOpacity(tint, 0.85)},
    };
    chip.spacing = 3;
    chip.padding = QMarginsF(7, 3, 7, 3);
    chip.fill = Color::withOpacity(tint, 0.12);
    return chip;
}

Capsule SuggestionChip::capsule() const { return capsuleOf(suggestion_, threshold_, palette()); }

}  // namespace tessora
