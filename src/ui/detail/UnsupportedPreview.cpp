/*
 * Stacks a document's icon, a fixed note and a button in a centred column, for a document given at
 * construction and replaced through setDocument. The widget keeps its own copy of the document and
 * a reference to the state, which has to outlive it.
 */
#include "ui/detail/UnsupportedPreview.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/window/DocumentIcon.h"

namespace tessora {

UnsupportedPreview::UnsupportedPreview(AppState& state, const LibraryDocument& document, QWidget* parent)
    : QWidget(parent), state_(state), document_(document) {
    icon_ = new DocumentIcon(document.ext, 64, this);
    auto* note = new QLabel(QStringLiteral("Für diesen Dateityp gibt es keine Vorschau."), this);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    note->setObjectName(QStringLiteral("noPreviewNote"));
    open_ = new QPushButton(QStringLiteral("In der Standard-App öffnen"), this);
    open_->setAutoDefault(false);
    // The handler reads document_ at the time of the click, so after setDocument the button opens
    // the new document without being connected again.
    connect(open_, &QPushButton::clicked, this, [this] { state_.openExternally(document_); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(14);
    layout->addStretch(1);
    layout->addWidget(icon_, 0, Qt::AlignHCenter);
    // The whole width, its lines centred: the layout then gives it the height its wrapped lines take.
    layout->addWidget(note);
    layout->addWidget(open_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void UnsupportedPreview::setDocument(const LibraryDocument& document) {
    document_ = document;
    icon_->setExt(document.ext);
}

}  // namespace tessora
