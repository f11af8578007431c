#pragma once

#include "model/AppState.h"
#include "ui/window/LinkButton.h"
#include "ui/window/OverlayCapsule.h"
#include "ui/window/TextLabel.h"

namespace tessora {

// The capsule of the running import-like run (a file import, a folder tree, the text index rebuild): a
// spinner, the run's title over its current step (only when there is one), the counter "3/12" (only
// once the total is known) and "Abbrechen", which asks the model to stop the run; the capsule stays
// until the model ends the run. GUI thread only.
class ImportProgressBar : public OverlayCapsule {
    Q_OBJECT

public:
    explicit ImportProgressBar(AppState& state, QWidget* parent = nullptr);

    // Shows the state's values.
    void setContent(const ImportState& progress);

    // "3/12"; empty while the total is below 1.
    static QString counterText(const ImportState& progress);

private:
    TextLabel* title_;
    TextLabel* detail_;
    TextLabel* counter_;
    LinkButton* cancel_;
};

}  // namespace tessora
