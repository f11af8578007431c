#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include "ui/window/TextLabel.h"

class QPushButton;

namespace tessora {

class SymbolView;

// The view for content that is not there: a large symbol (Symbols.h) in the secondary colour, the title
// below it and the description as secondary text under that, centred in the view, and actions below
// them. The texts wrap within a readable width; an empty description takes no room. The symbol follows a
// change of the palette. GUI thread only.
class UnavailableView : public QWidget {
    Q_OBJECT

public:
    // What differs between the places that show one: the title's font, the width the texts wrap in and
    // the lines they may take (0: as many as the texts need).
    struct Look {
        QFont titleFont;
        int textWidth = 320;
        int maxLines = 6;
    };
    // A detail pane's or a sheet's: a title in the third title size, texts of at most six lines.
    explicit UnavailableView(QWidget* parent = nullptr);
    UnavailableView(const Look& look, QWidget* parent = nullptr);
    UnavailableView(const QString& symbol, const QString& title, const QString& description,
                    QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QString& description);
    // Adds the one action under the description: a button with the title, for the caller to connect.
    // It is no default button, so Return in a dialog around the view does not press it.
    QPushButton* addActionButton(const QString& title);
    // Adds a row of buttons under the description, centred; the hidden ones take no room.
    void addActionRow(const QList<QPushButton*>& buttons);
    const QString& symbol() const;
    const QString& title() const { return title_->fullText(); }
    const QString& description() const { return description_->fullText(); }
    TextLabel* titleLabel() const { return title_; }
    TextLabel* descriptionLabel() const { return description_; }

private:
    SymbolView* symbol_;
    TextLabel* title_;
    TextLabel* description_;
};

}  // namespace tessora
