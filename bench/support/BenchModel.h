#pragma once

#include <QSettings>
#include <memory>

#include "model/AppState.h"

namespace tessora::bench {

// The model asks for no panel while the benchmarks run; every panel is answered as cancelled.
class NoPanels : public PlatformPanels {
public:
    QStringList runOpenPanel(const OpenPanel&) override { return {}; }
    std::optional<QString> runSavePanel(const SavePanel&) override { return {}; }
    bool confirm(const Confirmation&) override { return false; }
    std::optional<QString> prompt(const TextPrompt&) override { return {}; }
    void revealInFileManager(const QString&) override {}
    void openWithDefaultApplication(const QString&) override {}
};

// A model without panels whose settings live in the file `settingsFile`.
inline std::unique_ptr<AppState> makeModel(const QString& settingsFile) {
    AppState::Dependencies dependencies;
    dependencies.panels = std::make_shared<NoPanels>();
    dependencies.settings =
        std::make_unique<AppSettings>(std::make_unique<QSettings>(settingsFile, QSettings::IniFormat));
    return std::make_unique<AppState>(std::move(dependencies));
}

}  // namespace tessora::bench
