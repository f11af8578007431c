#include "ui/settings/SheetPresenter.h"

namespace tessora {

SheetPresenter::SheetPresenter(AppState& state, Getter isShown, Setter setShown, Signal shownChanged,
                               QWidget* window, Factory makeSheet)
    : QObject(window),
      state_(state),
      isShown_(isShown),
      setShown_(setShown),
      window_(window),
      makeSheet_(std::move(makeSheet)) {
    connect(&state_, shownChanged, this, [this] { follow(); });
    follow();
}

void SheetPresenter::follow() {
    const bool shown = (state_.*isShown_)();
    if (shown && !sheet_) {
        QDialog* sheet = makeSheet_(window_);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet_ = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // The presentation is over before the model hears of it, so its answer opens no second sheet
            // and closes nothing twice.
            if (sheet_ == sheet) sheet_ = nullptr;
            if ((state_.*isShown_)()) (state_.*setShown_)(false);
        });
        sheet->open();
    } else if (!shown && sheet_) {
        QPointer<QDialog> sheet = sheet_;
        sheet_ = nullptr;
        sheet->reject();
    }
}

}  // namespace tessora
