/*
 * Builds a fixed-size dialog around one line edit and passes its trimmed text to the model. The
 * default name and the parent's path are read once, when the sheet is built, while create() asks
 * the model for the parent again at the click. Each text change sets whether the button can be
 * pressed, and the button leads to create(). The static function ties the dialog to the model's
 * property through SheetPresenter.
 */
#include "ui/settings/NewFolderSheet.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/settings/SheetPresenter.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

NewFolderSheet::NewFolderSheet(AppState& state, QWidget* parent) : QDialog(parent), state_(state) {
    using Tone = TextLabel::Tone;
    setWindowTitle(QStringLiteral("Neue Gruppe"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(
        new TextLabel(QStringLiteral("Neue Gruppe"), TextStyle::headline(), Tone::primary, this));

    name_ = new QLineEdit(this);
    name_->setObjectName("name");
    name_->setPlaceholderText(QStringLiteral("Name der Gruppe"));
    name_->setText(state_.newFolderDefaultName());
    column->addWidget(name_);
    // Without a parent group the line is left out. Inside this block `parent` is the group's ID
    // and hides the widget parameter of the same name.
    if (const AppState::OptionalID parent = state_.newFolderParentID()) {
        auto* subtitle = new TextLabel(
            QStringLiteral("Untergruppe von „") + state_.folderPath(parent) + QStringLiteral("“"),
            TextStyle::caption(), Tone::secondary, this);
        subtitle->setObjectName("parentPath");
        subtitle->wrap(Qt::AlignLeft, 360);
        column->addWidget(subtitle);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName("cancel");
    // Buttons in a dialog are auto-default unless told otherwise, and such a button becomes the
    // default when it takes the focus; Return would then press this one instead of "Anlegen".
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    create_ = new QPushButton(QStringLiteral("Anlegen"), this);
    create_->setObjectName("create");
    create_->setAutoDefault(false);
    create_->setDefault(true);
    buttons->addWidget(create_);
    column->addLayout(buttons);

    // Return in the name field reaches the dialog, which presses the default button while it is
    // enabled; the field's own Return signal stays unconnected, or one Return would create twice.
    const auto follow = [this] { create_->setEnabled(!name_->text().trimmed().isEmpty()); };
    connect(name_, &QLineEdit::textChanged, this, follow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    // The default name was set before textChanged was connected, so the button's first state has
    // to be worked out here.
    follow();
    name_->setFocus();
    // As wide as the sheet is meant to be, as high as its content needs at that width.
    setFixedSize(400, column->hasHeightForWidth() ? column->totalHeightForWidth(400)
                                                  : column->totalSizeHint().height());
}

SheetPresenter* NewFolderSheet::presentWhileShown(AppState& state, QWidget* window) {
    // The factory captures the model by reference and runs at each opening, so the model must
    // outlive the presenter too.
    return new SheetPresenter(state, &AppState::showNewFolderSheet, &AppState::setShowNewFolderSheet,
                              &AppState::showNewFolderSheetChanged, window,
                              [&state](QWidget* parent) { return new NewFolderSheet(state, parent); });
}

void NewFolderSheet::create() {
    const QString name = name_->text().trimmed();
    // Holds for any caller, whatever the button's state: "   " trims to an empty name and ends
    // here.
    if (name.isEmpty()) return;
    state_.createFolder(name, state_.newFolderParentID());
}

}  // namespace tessora
