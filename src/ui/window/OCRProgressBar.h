#pragma once

#include <QProgressBar>

#include "model/AppState.h"
#include "ui/window/LinkButton.h"
#include "ui/window/OverlayCapsule.h"
#include "ui/window/TextLabel.h"

namespace tessora {

// The capsule of the OCR queue: a small bar with the share of the queue done (the pages of the current
// document counting as its part), the line "Texterkennung · Dokument 2 von 4", the current step with
// the page under way, and "Abbrechen", which asks the model to stop after the running page and is
// disabled while the queue is stopping. GUI thread only.
class OCRProgressBar : public OverlayCapsule {
    Q_OBJECT

public:
    explicit OCRProgressBar(AppState& state, QWidget* parent = nullptr);

    void setContent(const OCRState& progress);

    // The share done, 0 to 1: no documents give 0, else (the current document's share of pages done +
    // the documents done) / all documents, at most 1.
    static double fraction(const OCRState& progress);
    // "Texterkennung · Dokument k von n", k the document under way and never above n (nor 0).
    static QString documentLine(const OCRState& progress);
    // The detail, followed by " · Seite p von m" with the page under way while pages are known and the
    // queue is not stopping.
    static QString detailLine(const OCRState& progress);

private:
    QProgressBar* bar_;
    TextLabel* documents_;
    TextLabel* detail_;
    LinkButton* cancel_;
};

}  // namespace tessora
