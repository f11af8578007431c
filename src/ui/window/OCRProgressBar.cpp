/*
 * Turns the counts of a text recognition run into a bar, a document line and a detail line.
 * fraction(), documentLine() and detailLine() work from the OCRState passed in alone, and
 * setContent() writes their results into the widgets built by the constructor. The cancel link
 * calls the model, and its enabled state follows the next state passed to setContent().
 */
#include "ui/window/OCRProgressBar.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "storage/Formatting.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

constexpr int columnWidth = 300;
constexpr int barWidth = 44;
constexpr int barHeight = 6;

}  // namespace

OCRProgressBar::OCRProgressBar(AppState& state, QWidget* parent) : OverlayCapsule(Frame{}, parent) {
    setObjectName(QStringLiteral("ocrProgress"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ocrFraction"));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    // With the range 0 to 100 the value %v is the percentage itself; the text is not drawn.
    bar_->setFormat(QStringLiteral("%v Prozent"));
    bar_->setFixedSize(barWidth, barHeight);
    bar_->setAccessibleName(QStringLiteral("Fortschritt der Texterkennung"));
    row()->addWidget(bar_);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    documents_ = new TextLabel({}, TextStyle::callout(), TextLabel::Tone::primary, this);
    documents_->setObjectName(QStringLiteral("ocrDocuments"));
    documents_->elide(Qt::ElideRight);
    detail_ = new TextLabel({}, TextStyle::caption2(), TextLabel::Tone::secondary, this);
    detail_->setObjectName(QStringLiteral("ocrDetail"));
    detail_->elide(Qt::ElideMiddle);
    for (TextLabel* label : {documents_, detail_}) {
        // Fixed widths keep the capsule from changing size as the texts change.
        label->setFixedWidth(columnWidth);
        column->addWidget(label);
    }
    row()->addLayout(column);

    cancel_ = new LinkButton(QStringLiteral("Abbrechen"), this);
    cancel_->setFont(TextStyle::caption());
    cancel_->setAccessibleName(QStringLiteral("Texterkennung abbrechen"));
    row()->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, &state, [&state] { state.cancelOCR(); });
}

// The pages of the current document count as a part of one document: 1 of 4 documents done and 5
// of 10 pages give (0.5 + 1) / 4 = 0.375, shown as 38. The cap covers a last document that is
// already counted while its pages still stand at full.
double OCRProgressBar::fraction(const OCRState& progress) {
    if (progress.totalDocs < 1) return 0;
    const double pages =
        progress.totalPages >= 1 ? double(progress.completedPages) / double(progress.totalPages) : 0.0;
    return std::min((pages + double(progress.completedDocs)) / double(progress.totalDocs), 1.0);
}

QString OCRProgressBar::documentLine(const OCRState& progress) {
    // Counts from 1 and stops at the total: after 3 of 3 documents it stays at 3.
    const qint64 current = std::min(progress.completedDocs + 1, std::max<qint64>(progress.totalDocs, 1));
    return QStringLiteral("Texterkennung · Dokument %1 von %2").arg(current).arg(progress.totalDocs);
}

QString OCRProgressBar::detailLine(const OCRState& progress) {
    if (progress.cancelling || progress.totalPages <= 0) return progress.detail;
    const qint64 page = std::min(progress.completedPages + 1, progress.totalPages);
    // The numbers are filled in before the texts are joined, so a "%1" inside the detail text
    // stays as it is.
    return progress.detail + QStringLiteral(" · Seite %1 von %2").arg(page).arg(progress.totalPages);
}

void OCRProgressBar::setContent(const OCRState& progress) {
    const double done = fraction(progress);
    bar_->setValue(int(std::round(done * 100)));
    bar_->setAccessibleDescription(Formatting::spokenPercent(done));
    documents_->setText(documentLine(progress));
    detail_->setText(detailLine(progress));
    // Disabled while the run is being cancelled, so that a second click does not ask again.
    cancel_->setEnabled(!progress.cancelling);
}

}  // namespace tessora
