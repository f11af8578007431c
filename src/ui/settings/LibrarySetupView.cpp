/*
 * Builds the welcome page once and afterwards only refills it from the model. The constructor
 * creates the widgets, connects them and ends with a first refresh(), which reads the folder's
 * check and derives the messages, the main button's title and the enabled buttons from it. Most
 * buttons go through run(), which calls one operation of the model and then refreshes; the model's
 * three setup signals lead to the same refresh(). Since the widgets are merely a picture of the
 * model, a new setup property needs its place in refresh() and a signal connected to it.
 */
#include "ui/settings/LibrarySetupView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/Paths.h"
#include "ui/settings/PathField.h"
#include "ui/settings/RoundedPanel.h"
#include "ui/settings/SymbolLabel.h"
#include "ui/window/AppIconView.h"
#include "ui/window/Color.h"
#include "ui/window/ProminentButton.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;
using SymbolTone = SymbolLabel::Tone;

// The padding lies within this width, so the content is at most 660 - 2 * 36 = 588 wide.
constexpr int columnWidth = 660;
constexpr int columnPadding = 36;
constexpr int columnSpacing = 18;

// The layout is installed on the owner, which then owns it; errors_ relies on this when
// showMessages() asks for its layout.
QVBoxLayout* stack(QWidget* owner, int spacing, int padding) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(spacing);
    return layout;
}

// The layout has no owner yet, so the caller must add it to another layout. Widgets placed in it
// are given their parent explicitly.
QHBoxLayout* row(int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QPushButton* button(const QString& title, const char* name, QWidget* parent) {
    auto* result = new QPushButton(title, parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

TextLabel* wrapping(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new TextLabel(text, font, Tone::secondary, parent);
    label->setWordWrap(true);
    return label;
}

QWidget* header(QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new AppIconView(72, header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new TextLabel(QStringLiteral("Willkommen bei tessora"),
                                   TextStyle::largeTitle(QFont::Bold), Tone::primary, header));
    texts->addWidget(
        wrapping(QStringLiteral("Bitte wählen Sie einen Ordner für Ihre Bibliothek. Darin liegen "
                                "Datenbank, Dateien und der Importordner zusammen."),
                 TextStyle::callout(), header));
    // Takes the spare height when the icon is taller than the texts, which keeps the texts at the
    // top.
    texts->addStretch(1);
    layout->addLayout(texts, 1);
    return header;
}

// What a new library's folder will hold.
QHBoxLayout* layoutPreview(QWidget* parent) {
    auto* preview = row(14);
    const std::pair<const char*, const char*> entries[] = {{"tessora.sqlite", "cylinder.split.1x2"},
                                                           {"Files/", "doc.on.doc"},
                                                           {"Import/", "tray.and.arrow.down"}};
    for (const auto& [text, symbol] : entries)
        preview->addWidget(new SymbolLabel(QString::fromLatin1(symbol), QString::fromLatin1(text),
                                           TextStyle::caption(), SymbolTone::secondary, parent));
    // Takes the spare width, so the entries stay together at the left.
    preview->addStretch(1);
    return preview;
}

}  // namespace

// The widgets that refresh() writes to must all exist before it is first called, which is why that
// call comes last.
LibrarySetupView::LibrarySetupView(AppState& state, QWidget* parent) : QScrollArea(parent), state_(state) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Window);

    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    // The column has the only stretch factor, so it grows first up to its maximum and the two side
    // stretches share what is left: a page 1000 wide leaves 170 on either side.
    column->setMaximumWidth(columnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(0);
    centring->addWidget(column, 1, Qt::AlignTop);
    centring->addStretch(0);
    auto* layout = stack(column, columnSpacing, columnPadding);

    layout->addWidget(header(column));

    // The proposed folder.
    auto* card = new RoundedPanel(
        [](const QPalette& palette) { return Color::withOpacity(palette.color(QPalette::WindowText), 0.04); },
        10, column);
    card->setObjectName(QStringLiteral("locationCard"));
    auto* cardLayout = stack(card, 9, 14);
    cardLayout->addWidget(new TextLabel(QStringLiteral("BIBLIOTHEKSORDNER"),
                                        TextStyle::caption2(QFont::DemiBold), Tone::secondary, card));
    auto* folderRow = row(8);
    folderRow->addWidget(
        new SymbolLabel(QStringLiteral("folder"), {}, TextStyle::body(), SymbolTone::secondary, card));
    path_ = new PathField(TextStyle::body(), card);
    path_->setObjectName(QStringLiteral("setupPath"));
    folderRow->addWidget(path_, 1);
    auto* chooseFolder = button(QStringLiteral("Ordner wählen …"), "chooseSetupFolder", card);
    folderRow->addWidget(chooseFolder);
    cardLayout->addLayout(folderRow);
    cardLayout->addLayout(layoutPreview(card));
    cardLayout->addWidget(wrapping(QStringLiteral("Der Ordner sollte leer oder neu sein. Cloud- und "
                                                  "Netzwerkordner werden nicht unterstützt."),
                                   TextStyle::caption2(), card));
    layout->addWidget(card);

    // The library at the old default location.
    legacyBox_ = new RoundedPanel(
        [](const QPalette& palette) { return Color::withOpacity(Color::accent(palette), 0.07); }, 8, column);
    legacyBox_->setObjectName(QStringLiteral("legacyBox"));
    auto* legacyLayout = stack(legacyBox_, 6, 12);
    legacyLayout->addWidget(new SymbolLabel(
        QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Bestehende Bibliothek gefunden"),
        TextStyle::callout(QFont::Medium), SymbolTone::primary, legacyBox_));
    // Empty until refresh() knows a library at the old location and writes its path here.
    legacyText_ = wrapping({}, TextStyle::caption(), legacyBox_);
    legacyLayout->addWidget(legacyText_);
    auto* adopt =
        button(QStringLiteral("Bestehende Bibliothek übernehmen …"), "adoptLegacyLibrary", legacyBox_);
    adopt->setFont(TextStyle::caption());
    legacyLayout->addWidget(adopt, 0, Qt::AlignLeft);
    layout->addWidget(legacyBox_);

    auto* actions = row(10);
    defaultFolder_ = button(QStringLiteral("Standardordner"), "defaultFolder", column);
    actions->addWidget(defaultFolder_);
    auto* chooseExisting =
        button(QStringLiteral("Bestehende Bibliothek suchen …"), "chooseExistingLibrary", column);
    actions->addWidget(chooseExisting);
    actions->addStretch(1);
    // The title is set by refresh(), since it depends on whether the folder's library is to be
    // opened or created.
    primary_ = new ProminentButton(QString(), column);
    primary_->setObjectName(QStringLiteral("primaryAction"));
    // The view's main action, drawn as the default button.
    primary_->setDefault(true);
    actions->addWidget(primary_);
    layout->addLayout(actions);
    // The check's errors, or one note, below the buttons: they come while the user works (a drop before
    // a library exists, the adoption's progress, another folder), and there they push no button away
    // from the pointer.
    errors_ = new QWidget(column);
    errors_->setObjectName(QStringLiteral("setupErrors"));
    stack(errors_, 4, 0);
    layout->addWidget(errors_);
    note_ = new SymbolLabel(QStringLiteral("info.circle"), {}, TextStyle::caption(), SymbolTone::secondary,
                            column);
    note_->setObjectName(QStringLiteral("setupNote"));
    layout->addWidget(note_);

    importFolder_ = wrapping({}, TextStyle::caption(), column);
    importFolder_->setObjectName(QStringLiteral("setupImportFolder"));
    importFolder_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(importFolder_);
    layout->addStretch(1);
    // The page is handed over with its layout complete, and the scroll area owns it from here on.
    setWidget(page);

    connect(chooseFolder, &QPushButton::clicked, this, [this] { run(&AppState::chooseSetupFolder); });
    connect(defaultFolder_, &QPushButton::clicked, this, [this] { proposeDefaultFolder(); });
    connect(chooseExisting, &QPushButton::clicked, this, [this] { run(&AppState::chooseExistingLibrary); });
    // The choice between opening and creating is made at the click from the model's current check,
    // not from the title the button happens to show. It uses the same rule as refresh(), so both
    // must go on asking opensLibrary().
    connect(primary_, &QPushButton::clicked, this, [this] {
        run(opensLibrary(state_.setupCheck()) ? &AppState::openLibraryAtSetupPath
                                              : &AppState::createLibraryAtSetupPath);
    });
    connect(adopt, &QPushButton::clicked, this, [this] { run(&AppState::adoptLegacyLibraryAtSetupPath); });
    // One operation may change several of these properties and so refresh the view more than once,
    // which does no harm as each run rewrites everything. refresh() itself must not set any of
    // them, or it could call itself through these signals.
    connect(&state_, &AppState::setupSelectedPathChanged, this, &LibrarySetupView::refresh);
    connect(&state_, &AppState::setupMessageChanged, this, &LibrarySetupView::refresh);
    connect(&state_, &AppState::legacyLibraryURLChanged, this, &LibrarySetupView::refresh);
    refresh();
}

// Every trailing slash goes, but a lone "/" stays: "/data/lib//" becomes "/data/lib". refresh()
// relies on this when it appends "/Import".
QString LibrarySetupView::displayedPath(const QString& path) {
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return paths::abbreviatedHome(folder);
}

void LibrarySetupView::refresh() {
    // The check is read once and passed on, so that messages and buttons speak of the same result.
    const LibraryLocationCheck check = state_.setupCheck();
    const QString folder = displayedPath(state_.setupSelectedPath());
    path_->setPath(folder);
    showMessages(check);

    const AppState::OptionalText& legacy = state_.legacyLibraryURL();
    // Hiding the box also hides its button, so adoption is offered only while the model knows an
    // old library.
    legacyBox_->setVisible(legacy.has_value());
    if (legacy)
        legacyText_->setText(QStringLiteral("Unter ") + displayedPath(*legacy) +
                             QStringLiteral(" liegen bereits Daten. Sie können sie in den gewählten Ordner "
                                            "übernehmen; das Original bleibt erhalten."));

    const bool usable = check.errors.isEmpty();
    defaultFolder_->setEnabled(usable);
    // A folder with contents can be opened but not filled with a new library. One holding just a
    // few photos shows "Bibliothek anlegen" disabled, while one holding a library shows
    // "Bibliothek öffnen" enabled, provided the check found no errors.
    if (opensLibrary(check)) {
        primary_->setText(QStringLiteral("Bibliothek öffnen"));
        primary_->setEnabled(usable);
    } else {
        primary_->setText(QStringLiteral("Bibliothek anlegen"));
        primary_->setEnabled(usable && !check.isNonEmpty);
    }
    importFolder_->setText(QStringLiteral("Der Importordner liegt immer innerhalb der Bibliothek: ") +
                           folder + QStringLiteral("/Import"));
}

// Whether the primary action opens the proposed folder's library: one is there, or the folder is that of
// a library closed for want of it, where the action looks again and never makes a new library.
bool LibrarySetupView::opensLibrary(const LibraryLocationCheck& check) const {
    return check.isExistingLibrary || state_.setupShowsGoneLibrary();
}

void LibrarySetupView::showMessages(const LibraryLocationCheck& check) {
    // The errors forbid the folder, so they win over any note.
    QLayout* list = errors_->layout();
    // takeAt() only detaches the item. The label is still a child of errors_ and would stay on
    // show if it were not deleted too, and it must be fetched before its item is gone.
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& error : check.errors)
        list->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), error,
                                        TextStyle::caption(), SymbolLabel::Tone::warning, errors_));
    // A hidden widget takes neither height nor spacing in the column, so without errors no gap
    // remains.
    errors_->setVisible(!check.errors.isEmpty());

    QString note;
    // The model's message goes before the check's warnings, and of several warnings just the first
    // appears. With one message and two warnings the note is the message; without the message it
    // is the first warning.
    if (check.errors.isEmpty()) {
        if (const AppState::OptionalText& message = state_.setupMessage())
            note = *message;
        else if (!check.warnings.isEmpty())
            note = check.warnings.first();
    }
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void LibrarySetupView::proposeDefaultFolder() {
    state_.setSetupSelectedPath(LibraryLocation::defaultURL());
    state_.setSetupMessage(std::nullopt);
    // The model keeps the check per path, so it is dropped before refresh() asks for it; otherwise
    // proposing the folder already selected would show the old result. No signal connected here
    // announces the dropped check, hence the direct call.
    state_.forgetSetupCheck();
    refresh();
}

// Takes any operation of the model without arguments or result; what it achieved is read from the
// model afterwards.
void LibrarySetupView::run(void (AppState::*operation)()) {
    // A library that opens replaces this view; whoever shows it may delete it meanwhile.
    const QPointer<LibrarySetupView> alive(this);
    (state_.*operation)();
    // The signals alone would not do: an operation may leave the three watched properties as they
    // were although the folder's check now differs.
    if (alive) refresh();
}

}  // namespace tessora
