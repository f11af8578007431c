#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include "model/AppState.h"
#include "storage/AppSettings.h"
#include "ui/settings/SettingsForm.h"

// The settings window's tab "OCR": the four settings of text recognition (automatic recognition after
// imports, the search for scans at start-up, the recognition language, keeping the original beside the
// searchable file), the number of scans still without a text layer and the command that queues all of
// them, disabled while there is none or the queue runs, beside which a spinner with "OCR läuft …" shows
// while it runs. Every control writes its setting at once; the tab follows the settings, the count and
// the queue when they change elsewhere. GUI thread only.
//
// The language picker offers "Deutsch + Englisch", "Nur Deutsch" and "Nur Englisch" as far as the
// installed recognition data allow: an entry whose languages all have their data; when the data of
// neither language are installed, all three, as there is nothing to tell them apart by. A stored value
// that no entry offers leaves the picker without a chosen entry.

namespace tessora {

class BusyIndicator;

class OCRSettingsView : public SettingsForm {
    Q_OBJECT

public:
    struct Language {
        QString title;
        QString setting;  // the stored value
    };
    // The three entries in their order.
    static const std::vector<Language>& languages();
    // The entries the installed languages (codes as "de-DE", "en-US") allow, in their order.
    static std::vector<Language> offeredLanguages(const QStringList& installed);

    // The model and its settings must outlive the tab. `installed`: the languages whose recognition data
    // are installed, by default those the recogniser finds.
    OCRSettingsView(AppState& state, AppSettings& settings, const QStringList& installed,
                    QWidget* parent = nullptr);
    OCRSettingsView(AppState& state, AppSettings& settings, QWidget* parent = nullptr);

private:
    void refresh();
    void showQueue();

    AppState& state_;
    AppSettings& settings_;
    QCheckBox* autoOCR_ = nullptr;
    QCheckBox* onLaunch_ = nullptr;
    QComboBox* language_ = nullptr;
    QCheckBox* keepOriginal_ = nullptr;
    TextLabel* candidates_ = nullptr;
    QPushButton* enqueueAll_ = nullptr;
    BusyIndicator* running_ = nullptr;
    TextLabel* runningText_ = nullptr;
};

}  // namespace tessora
