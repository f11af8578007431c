#pragma once

#include <QSettings>
#include <memory>

#include "app/UpdaterModel.h"
#include "model/support/ModelFixture.h"

namespace tessora::test {

// A model on a real library for the settings window's tests, with update models with and without an
// update check.
struct SettingsWindowFixture : ModelFixture {
    // An update model whose build names a feed and a key: it has a controller, which is never started.
    std::unique_ptr<UpdaterModel> updaterWithCheck() {
        return std::make_unique<UpdaterModel>(
            [](const QString& key) -> QVariant {
                if (key == "updateFeedURL") return QStringLiteral("https://updates.example.org/feed.txt");
                if (key == "updatePublicKey") return QStringLiteral("c2NobMO8c3NlbA==");
                return {};
            },
            updateStore());
    }
    // An update model of a build without update configuration.
    std::unique_ptr<UpdaterModel> updaterWithoutCheck() {
        return std::make_unique<UpdaterModel>([](const QString&) { return QVariant(); }, updateStore());
    }
    std::unique_ptr<QSettings> updateStore() {
        return std::make_unique<QSettings>(dir.file("updates.ini"), QSettings::IniFormat);
    }
};

}  // namespace tessora::test
