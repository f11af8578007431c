#pragma once

#include <QFormLayout>
#include <QList>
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

}  // namespace tessora
