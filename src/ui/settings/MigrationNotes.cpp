#include "ui/settings/MigrationNotes.h"

#include <QVBoxLayout>

#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

MigrationNotes::MigrationNotes(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
}

void MigrationNotes::setLines(const QStringList& lines) {
    for (TextLabel* line : findChildren<TextLabel*>(Qt::FindDirectChildrenOnly)) delete line;
    for (const QString& text : lines) {
        auto* line = new TextLabel(text, TextStyle::caption(), TextLabel::Tone::secondary, this);
        line->setWordWrap(true);
        layout()->addWidget(line);
    }
}

QStringList MigrationNotes::lines() const {
    QStringList texts;
    for (const TextLabel* line : findChildren<TextLabel*>(Qt::FindDirectChildrenOnly)) texts << line->text();
    return texts;
}

}  // namespace tessora
