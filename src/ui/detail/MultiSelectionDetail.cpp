/*
 * Builds a centred column once and afterwards changes only its three labels. The constructor
 * creates the labels empty and ends with setDocuments(), so the first display and later updates
 * take the same path. The two actions go straight to the model and use none of the documents
 * passed in, which serve only the count and the example.
 */
#include "ui/detail/MultiSelectionDetail.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/detail/FolderMenu.h"
#include "ui/window/SymbolView.h"
#include "ui/window/Color.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

QColor secondary(const QPalette& palette) { return Color::secondary(palette); }

}  // namespace

MultiSelectionDetail::MultiSelectionDetail(AppState& state, const std::vector<LibraryDocument>& documents,
                                           QWidget* parent)
    : QWidget(parent), state_(state) {
    using Tone = TextLabel::Tone;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(16);
    // This stretch and the equal one at the end share the spare height and so keep the content
    // centred vertically.
    column->addStretch(1);
    column->addWidget(new SymbolView(QStringLiteral("square.stack.3d.up"), 46, &secondary, this), 0,
                      Qt::AlignHCenter);
    headline_ = new TextLabel(QString(), TextStyle::title2(QFont::DemiBold), Tone::primary, this);
    headline_->setObjectName("selectionCount");
    column->addWidget(headline_, 0, Qt::AlignHCenter);
    cutNote_ = new TextLabel(QString(), TextStyle::callout(), Tone::secondary, this);
    cutNote_->setObjectName("selectionCut");
    cutNote_->wrap(Qt::AlignCenter, 360);
    column->addWidget(cutNote_, 0, Qt::AlignHCenter);
    example_ = new TextLabel(QString(), TextStyle::body(), Tone::secondary, this);
    example_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    example_->elide(Qt::ElideRight, true);
    example_->setObjectName("selectionExample");
    example_->setAlignment(Qt::AlignCenter);
    column->addWidget(example_, 0, Qt::AlignHCenter);

    auto* fileAll = new QPushButton(QStringLiteral("Alle ablegen in …"), this);
    fileAll->setObjectName("fileSelection");
    fileAll->setIcon(Symbols::icon(QStringLiteral("tray.and.arrow.down")));
    // Keeps Return in a surrounding dialog from pressing the button.
    fileAll->setAutoDefault(false);
    // The button is the menu's parent, so the two are deleted together; the action holds the model
    // by reference.
    fileAll->setMenu(makeFolderMenu(
        state, [&state](qint64 folderID) { state.fileSelection(folderID); }, fileAll));
    column->addWidget(fileAll, 0, Qt::AlignHCenter);
    auto* trash = new QPushButton(QStringLiteral("In den Papierkorb"), this);
    trash->setObjectName("trashSelection");
    trash->setAutoDefault(false);
    connect(trash, &QPushButton::clicked, this, [&state] { state.trashSelection(); });
    column->addWidget(trash, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Must stay after the creation of the labels, which setDocuments() uses unchecked.
    setDocuments(documents);
}

void MultiSelectionDetail::setDocuments(const std::vector<LibraryDocument>& documents) {
    headline_->setText(headline(documents.size()));
    QString cut = state_.cutSelectionNote(qint64(documents.size()));
    // The note stands here as a sentence of its own, hence the capital. The check is needed
    // because an empty string has no first character to index.
    if (!cut.isEmpty()) cut[0] = cut[0].toUpper();
    cutNote_->setText(cut);
    // A hidden label takes no room in the layout, so no gap stays where the note would be.
    cutNote_->setVisible(!cut.isEmpty());
    example_->setText(example(documents));
    example_->setVisible(!documents.empty());
}

QString MultiSelectionDetail::headline(size_t count) {
    // The number is written without digit grouping: 1200 gives "1200 Dokumente ausgewählt".
    return QString::number(count) + QStringLiteral(" Dokumente ausgewählt");
}

QString MultiSelectionDetail::example(const std::vector<LibraryDocument>& documents) {
    // front() on an empty vector would be undefined behaviour.
    if (documents.empty()) return {};
    return QStringLiteral("z. B. „") + documents.front().name + QStringLiteral("“");
}

}  // namespace tessora
