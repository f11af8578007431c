/*
 * Fills the place of an empty document list with one of two pages: an onboarding panel, or a
 * general notice whose symbol, texts and buttons are exchanged. caseFor() picks the case from the
 * model and refresh() puts it on show. The constructor connects nothing but the buttons, so after
 * a change in the model refresh() has to be called again for the page to follow.
 */
#include "ui/window/DocumentListEmptyState.h"

#include <QDir>
#include <QVBoxLayout>

#include "ui/window/AppIconView.h"
#include "ui/window/Symbols.h"
#include "ui/window/TextStyle.h"
#include "ui/window/UnavailableView.h"

namespace tessora {

namespace {

constexpr int descriptionWidth = 360;
constexpr int onboardingTextWidth = 470;
constexpr int onboardingButtonWidth = 220;

// The fixed policy keeps the button at its size hint, so a layout with room to spare does not
// stretch it.
QPushButton* button(const QString& title, QWidget* parent) {
    auto* result = new QPushButton(title, parent);
    result->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return result;
}

// Builds the panel and hands back the folder label through the folder reference, since that is the
// one part whose text changes later; refresh() fills it. The stretches at the top and at the
// bottom keep the content in the middle of the height.
QWidget* makeOnboarding(AppState& state, TextLabel*& folder, QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("onboarding"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(18);
    layout->addStretch(1);
    layout->addWidget(new AppIconView(80, panel), 0, Qt::AlignHCenter);
    auto* title = new TextLabel(QStringLiteral("Bibliothek ist bereit"), TextStyle::largeTitle(QFont::Bold),
                                TextLabel::Tone::primary, panel);
    // A narrow list breaks the title into two lines.
    title->wrap(Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new TextLabel(
        QStringLiteral(
            "Legen Sie PDFs in den Importordner oder importieren Sie sie direkt. tessora übernimmt sie "
            "in den Posteingang und sortiert sie mit der Zeit immer besser ein."),
        TextStyle::body(), TextLabel::Tone::secondary, panel);
    text->wrap(Qt::AlignHCenter, onboardingTextWidth);
    layout->addWidget(text, 0, Qt::AlignHCenter);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    // Title, symbol and action of a button stand together, so the loop below builds the buttons
    // alike and in the order of the entries.
    struct Entry {
        const char* title;
        const char* symbol;
        std::function<void()> action;
    };
    const Entry entries[] = {
        {"PDFs importieren", "doc.badge.plus", [&state] { state.chooseFiles(); }},
        {"Ordner übernehmen", "folder", [&state] { state.chooseFolderToImport(); }},
        {"Datenübernahme", "arrow.down.doc", [&state] { state.prepareLegacyImport(); }},
    };
    for (const Entry& entry : entries) {
        QPushButton* b = button(QString::fromUtf8(entry.title), panel);
        b->setIcon(Symbols::icon(QString::fromUtf8(entry.symbol)));
        b->setMinimumWidth(onboardingButtonWidth);
        // state is the context object, so the connection ends with it and the action cannot run on
        // a destroyed model.
        QObject::connect(b, &QPushButton::clicked, &state, entry.action);
        buttons->addWidget(b, 0, Qt::AlignHCenter);
    }
    // The first way in is the one most libraries start with.
    static_cast<QPushButton*>(buttons->itemAt(0)->widget())->setDefault(true);
    layout->addLayout(buttons);

    folder = new TextLabel({}, TextStyle::caption(), TextLabel::Tone::secondary, panel);
    folder->setObjectName(QStringLiteral("onboardingFolder"));
    // A path longer than the list is wide gives way in its middle.
    folder->elide(Qt::ElideMiddle);
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return panel;
}

}  // namespace

DocumentListEmptyState::DocumentListEmptyState(AppState& state, QWidget* parent)
    : QStackedWidget(parent), state_(state) {
    unavailable_ = new UnavailableView({TextStyle::title2(QFont::Bold), descriptionWidth, 0}, this);
    unavailable_->titleLabel()->setObjectName(QStringLiteral("emptyTitle"));
    unavailable_->descriptionLabel()->setObjectName(QStringLiteral("emptyDescription"));
    resetSearch_ = button(QStringLiteral("Suche zurücksetzen"), unavailable_);
    checkImportFolder_ = button(QStringLiteral("Importordner prüfen"), unavailable_);
    importFiles_ = button(QStringLiteral("Dateien importieren …"), unavailable_);

    // The reload comes last, once both the old text and the old hits have been cleared from the
    // model.
    connect(resetSearch_, &QPushButton::clicked, &state_, [this] {
        state_.setSearchText({});
        state_.setSearchHits({});
        state_.reloadDocuments();
    });
    connect(checkImportFolder_, &QPushButton::clicked, &state_, [this] { state_.scanImportFolder(false); });
    connect(importFiles_, &QPushButton::clicked, &state_, [this] { state_.chooseFiles(); });
    unavailable_->addActionRow({resetSearch_, checkImportFolder_, importFiles_});

    // Sets onboardingFolder_ as well, which refresh() below needs when the library is empty.
    onboarding_ = makeOnboarding(state_, onboardingFolder_, this);
    addWidget(unavailable_);
    addWidget(onboarding_);
    refresh();
}

// The order matters. A running search comes first, so even a library without documents shows
// noHits while one is active. A count of zero comes before the scope, so the onboarding panel
// appears even with the trash selected. No selection counts as the inbox.
DocumentListEmptyState::Case DocumentListEmptyState::caseFor(const AppState& state) {
    if (state.isSearchActive()) return Case::noHits;
    if (state.counts().all == 0) return Case::onboarding;
    const std::optional<SidebarItem>& scope = state.sidebarSelection();
    if (!scope || scope->kind == SidebarItem::Kind::inbox) return Case::emptyInbox;
    if (scope->kind == SidebarItem::Kind::trash) return Case::emptyTrash;
    return Case::noDocuments;
}

// Without settings the result is an empty string. Otherwise cleanPath() tidies the path:
// "/a//b/../c/" is shown as "/a/c".
QString DocumentListEmptyState::importFolder(const AppState& state) {
    const QString path = state.settings() ? state.settings()->importFolderPath() : QString();
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

void DocumentListEmptyState::refresh() {
    const Case shown = caseFor(state_);
    // The onboarding panel has fixed texts apart from the folder, so it is finished here; the
    // other cases share unavailable_.
    if (shown == Case::onboarding) {
        onboardingFolder_->setText(QStringLiteral("Importordner: ") + importFolder(state_));
        setCurrentWidget(onboarding_);
        return;
    }
    QString symbol, title, description;
    switch (shown) {
        case Case::noHits:
            symbol = QStringLiteral("magnifyingglass");
            title = QStringLiteral("Keine Treffer");
            description = QStringLiteral("Für „") + state_.searchText() +
                          QStringLiteral("“ wurde nichts gefunden. Versuchen Sie einen kürzeren Begriff.");
            break;
        case Case::emptyInbox:
            symbol = QStringLiteral("tray");
            title = QStringLiteral("Posteingang ist leer");
            description = QStringLiteral("Legen Sie Dateien in ") + importFolder(state_) +
                          QStringLiteral(" ab – tessora übernimmt sie automatisch.");
            break;
        case Case::emptyTrash:
            symbol = QStringLiteral("trash");
            title = QStringLiteral("Papierkorb ist leer");
            break;
        // onboarding has returned above and stands here only to complete the switch.
        case Case::noDocuments:
        case Case::onboarding:
            symbol = QStringLiteral("doc.text");
            title = QStringLiteral("Keine Dokumente");
            description = QStringLiteral("In diesem Bereich liegen noch keine Dokumente.");
            break;
    }
    unavailable_->setContent(symbol, title, description);
    // Visibility is set for all three buttons on every pass, since the page is reused: a search
    // leaves only the reset button, the empty inbox the two others, noDocuments the import button,
    // the trash none.
    resetSearch_->setVisible(shown == Case::noHits);
    checkImportFolder_->setVisible(shown == Case::emptyInbox);
    importFiles_->setVisible(shown == Case::emptyInbox || shown == Case::noDocuments);
    setCurrentWidget(unavailable_);
}

}  // namespace tessora
