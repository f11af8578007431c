#pragma once

#include <QSettings>
#include <memory>

#include "model/AppState.h"

namespace tessora::bench {

// The platform's panels for a benchmark of the model, which asks for none: every one is cancelled.
class NoPanels : public PlatformPanels {
public:
    QStringList runOpenPanel(const OpenPanel&) override { return {}; }
    std::optional<QString> runSavePanel(const SavePanel&) override { return {}; }
    bool confirm(const Confirmation&) override { return false; }
    std::optional<QString> prompt(const TextPrompt&) override { return {}; }
    void revealInFileManager(const QString&) override {}
    void openWithDefaultApplication(const QString&) override {}
};

// A model with its settings in "settings.ini" of `folder`, the application's timings and no panels.
inline std::unique_ptr<AppState> makeModel(const QString& folder) {
    AppState::Dependencies dependencies;
    dependencies.panels = std::make_shared<NoPanels>();
    dependencies.settings = std::make_unique<AppSettings>(
        std::make_unique<QSettings>(folder + "/settings.ini", QSettings::IniFormat));
    return std::make_unique<AppState>(std::move(dependencies));
}

}  // namespace tessora::bench
