#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "model/AppState.h"

namespace tessora {

class ImportProgressBar;
class OCRProgressBar;
class ToastView;

// The status overlay over the bottom edge of a host widget (the library window's central area): from top
// to bottom the capsule of the running import-like run while importState is present, the OCR queue's
// while ocrState is present and the toast while toast is present, centred, 8 pixels apart and 14 above
// the host's bottom edge. Each capsule is a child widget of the host laid over its content, so the
// content beside and between the capsules still takes the pointer. A capsule arrives and departs in
// 0.18 s (the toast sliding in from the bottom edge); the others move to make room.
//
// Bars of the host's content that must stay usable under it (the document list's footer with its
// links) are kept clear: where the capsules would lie over such a bar, they stand above it, 8 pixels or
// their shadow's depth, whichever is more (the shadow takes the pointer as the pill does).
//
// Made after the host's other children (or raised), it stays above them: a capsule raises itself when
// it arrives. The overlay belongs to the host and keeps no state of its own. GUI thread only.
class StatusOverlay : public QObject {
    Q_OBJECT

public:
    StatusOverlay(AppState& state, QWidget& host);

    ImportProgressBar* importBar() const { return import_; }
    OCRProgressBar* ocrBar() const { return ocr_; }
    ToastView* toastView() const { return toast_; }
    // Keeps the capsules above `bar`, a widget inside the host, for as long as it lives.
    void keepClearOf(QWidget& bar);

    // Distances in pixels.
    static constexpr int spacing = 8;
    static constexpr int bottomInset = 14;
    static constexpr int sideInset = 16;  // the least distance from the host's sides

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the capsule with the model's value while there is one, else lets it depart.
    template <typename Capsule, typename Value>
    void follow(Capsule& capsule, const std::optional<Value>& value, bool animated);
    // Places the capsules for their sizes and presences.
    void relayout();

    AppState& state_;
    QWidget& host_;
    ImportProgressBar* import_;
    OCRProgressBar* ocr_;
    ToastView* toast_;
    std::vector<QPointer<QWidget>> clearOf_;
};

}  // namespace tessora
