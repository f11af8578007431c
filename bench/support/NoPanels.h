#pragma once

#include "model/PlatformPanels.h"

namespace tessora::bench {

// The model's panels for benchmarks, which never show one: every panel is cancelled.
class NoPanels : public PlatformPanels {
public:
    QStringList runOpenPanel(const OpenPanel&) override { return {}; }
    std::optional<QString> runSavePanel(const SavePanel&) override { return {}; }
    bool confirm(const Confirmation&) override { return false; }
    std::optional<QString> prompt(const TextPrompt&) override { return {}; }
    void revealInFileManager(const QString&) override {}
    void openWithDefaultApplication(const QString&) override {}
};

}  // namespace tessora::bench
