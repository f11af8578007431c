#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "ui/detail/ClampedLabel.h"

class QPushButton;

namespace tessora {

// The view for content that is not there: a large symbol (Symbols.h) in the secondary colour, the title
// below it and the description as secondary text under that, centred in the view, and at most one action
// below them. The texts wrap within a readable width. GUI thread only.
class UnavailableView : public QWidget {
    Q_OBJECT

public:
    explicit UnavailableView(QWidget* parent = nullptr);
    UnavailableView(const QString& symbol, const QString& title, const QString& description,
                    QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QString& description);
    // Adds the one action under the description: a button with the title, for the caller to connect.
    // It is no default button, so Return in a dialog around the view does not press it.
    QPushButton* addActionButton(const QString& title);
    const QString& symbol() const { return symbol_; }
    const QString& title() const { return title_->fullText(); }
    const QString& description() const { return description_->fullText(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showSymbol();

    QString symbol_;
    QLabel* symbolLabel_;
    ClampedLabel* title_;
    ClampedLabel* description_;
};

}  // namespace tessora
