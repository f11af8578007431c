#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <memory>
#include <vector>

#include "storage/AppSettings.h"

namespace tessora::test {

// What the tests of one settings tab share, over the model fixture `Base`: the tab shown at the
// window's width, its children by object name, and the settings as the next start reads them.
template <typename Base, typename View>
struct SettingsTabFixture : Base {
    std::unique_ptr<View> view;

    // Shows the tab made by the caller (replacing an earlier one) and lets it lay out.
    View& show(std::unique_ptr<View> made, int height = 900) {
        view = std::move(made);
        view->resize(780, height);
        view->show();
        QApplication::processEvents();
        return *view;
    }
    AppSettings& settings() { return *this->model->settings(); }

    template <typename Widget = QWidget>
    Widget& child(const char* name) const {
        auto* found = view->template findChild<Widget*>(name);
        EXPECT_TRUE(found) << name;
        return *found;
    }
    QString text(const char* name) const { return child<QLabel>(name).text(); }
    // The headers of the tab's sections, in their order.
    QStringList sectionHeaders() const {
        QStringList headers;
        for (const auto* section : view->sections()) headers << section->header();
        return headers;
    }
    bool shown(const QWidget& widget) const { return widget.isVisibleTo(view.get()); }
    bool shown(const char* name) const { return shown(child(name)); }

    // The settings as the next start reads them from the store.
    std::unique_ptr<AppSettings> restarted() const {
        return std::make_unique<AppSettings>(
            std::make_unique<QSettings>(this->dir.file("settings.ini"), QSettings::IniFormat));
    }
    // A click on the box beside the title; a check box spans its row, and only box and title take clicks.
    static void click(QCheckBox& box) {
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.height() / 2, box.height() / 2));
    }

    // A toggle of the tab by object name, with the setting it writes.
    struct Toggle {
        const char* name;
        bool (AppSettings::*read)() const;
        void (AppSettings::*write)(bool);
    };
    // Each toggle shows its setting, writes the opposite to the store at once when clicked, and follows
    // a change made elsewhere.
    void expectTogglesWriteAtOnce(const std::vector<Toggle>& toggles) {
        for (const Toggle& toggle : toggles) {
            SCOPED_TRACE(toggle.name);
            auto& box = child<QCheckBox>(toggle.name);
            const bool before = (settings().*toggle.read)();
            EXPECT_EQ(box.isChecked(), before);
            click(box);
            EXPECT_EQ((settings().*toggle.read)(), !before);
            EXPECT_EQ((*restarted().*toggle.read)(), !before);
            (settings().*toggle.write)(before);
            EXPECT_EQ(box.isChecked(), before);
        }
    }
};

}  // namespace tessora::test
