#pragma once

#include <QSettings>
#include <memory>

#include "model/AppState.h"
#include "support/NoPanels.h"

namespace tessora::bench {

// A model with its settings in "settings.ini" of `folder`, the application's timings and no panels.
inline std::unique_ptr<AppState> makeModel(const QString& folder) {
    AppState::Dependencies dependencies;
    dependencies.panels = std::make_shared<NoPanels>();
    dependencies.settings = std::make_unique<AppSettings>(
        std::make_unique<QSettings>(folder + "/settings.ini", QSettings::IniFormat));
    return std::make_unique<AppState>(std::move(dependencies));
}

}  // namespace tessora::bench
