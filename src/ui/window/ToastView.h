#pragma once

#include <QFont>
#include <QLabel>
#include <QToolButton>

#include "model/AppState.h"
#include "ui/window/LinkButton.h"
#include "ui/window/OverlayCapsule.h"
#include "ui/window/TextLabel.h"

namespace tessora {

// The capsule of the current toast: a green check mark (an orange warning sign when the toast reports
// failures), the message on at most two lines, "Rückgängig"
// while the toast offers to undo the last filing, and a close button that takes the toast away. It
// enters from the bottom edge. GUI thread only.
class ToastView : public OverlayCapsule {
    Q_OBJECT

public:
    // The widest a message's lines are laid out.
    static constexpr int messageWidth = 380;

    explicit ToastView(AppState& state, QWidget* parent = nullptr);

    void setContent(const Toast& toast);

    // The text broken into lines of at most `width` pixels in the font, at most `maxLines` of them, the
    // last one shortened with "…" when the text goes on.
    static QStringList lines(const QString& text, const QFont& font, qreal width, int maxLines);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applySymbols();

    Toast::Outcome outcome_ = Toast::Outcome::succeeded;
    QLabel* icon_;
    TextLabel* message_;
    LinkButton* undo_;
    QToolButton* close_;
};

}  // namespace tessora
