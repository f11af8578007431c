#pragma once

#include <QCheckBox>
#include <QFormLayout>
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "ui/window/TextLabel.h"

// What every settings tab is made of: a page of sections, each a plain header over a grouped box
// whose rows a QFormLayout lays out, and the explanatory notes under the rows in the small font and
// the secondary colour. GUI thread only.
namespace tessora {

class RoundedPanel;

class SettingsSection : public QWidget {
    Q_OBJECT

public:
    explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

    QString header() const { return header_->text(); }
    // The section's rows: a label and a field, or one widget or layout across the whole width.
    QFormLayout* form() const { return form_; }
    // Appends a note across the whole width, wrapping.
    TextLabel* addNote(const QString& text);
    // Appends a label–value row: the title, and at the row's far end the value (empty at first), named
    // for finding it.
    TextLabel* addFigure(const QString& title, const char* name);

private:
    TextLabel* header_ = nullptr;
    RoundedPanel* box_ = nullptr;
    QFormLayout* form_ = nullptr;
};

// A settings tab's page: its sections one below the other from the top, scrolled when the tab is
// taller than the window.
class SettingsForm : public QScrollArea {
    Q_OBJECT

public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // Appends a new section under the header and answers it, to fill its rows.
    SettingsSection* addSection(const QString& header);
    // Appends a section made elsewhere; the form takes it over.
    void addSection(SettingsSection* section);
    // In order from the top.
    const QList<SettingsSection*>& sections() const { return sections_; }

private:
    QWidget* column_ = nullptr;
    QList<SettingsSection*> sections_;
};

// A tab's button and toggle, named for finding them (in tests and by assistive tools).
QPushButton* settingsButton(const QString& title, const char* name, QWidget* parent);
QCheckBox* settingsToggle(const QString& title, const char* name, QWidget* parent);
// Shows a setting's state on its toggle without the toggle writing it back.
void showChecked(QCheckBox& toggle, bool on);

}  // namespace tessora
