/*
 * Builds one centred column of labels and buttons in the constructor and afterwards only reacts to
 * clicks. The help and licence buttons go straight to their callback. The folder button first asks
 * a second callback for the library's root folder and passes the answer on, so it acts only when
 * both callbacks are set and a folder comes back. No widget is kept in a member, because nothing
 * changes the texts after construction.
 */
#include "ui/settings/AboutSettingsView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "storage/AppInfo.h"
#include "ui/window/LinkButton.h"
#include "ui/window/TextLabel.h"
#include "ui/window/AppIconView.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

// Notes wrap within this width and stay centred however wide the tab is.
constexpr int noteWidth = 430;

// Calling an empty std::function throws std::bad_function_call, so the test is what turns a click
// without an action into a no-op. It serves the actions without a parameter; revealLibraryFolder
// makes the same test itself.
void call(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

AboutSettingsView::AboutSettingsView(std::function<std::optional<QString>()> openLibraryFolder,
                                     AboutActions actions, QWidget* parent)
    : QWidget(parent), openLibraryFolder_(std::move(openLibraryFolder)), actions_(std::move(actions)) {
    using Tone = TextLabel::Tone;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred.
    column->addStretch(1);

    column->addWidget(new AppIconView(88, this), 0, Qt::AlignHCenter);
    column->addWidget(
        new TextLabel(QStringLiteral("tessora"), TextStyle::title(QFont::Bold), Tone::primary, this), 0,
        Qt::AlignHCenter);
    column->addWidget(
        new TextLabel(AppInfo::shortVersion() + QStringLiteral(" · Lernende Dokumentenablage für Linux"),
                      TextStyle::body(), Tone::secondary, this),
        0, Qt::AlignHCenter);
    auto* description =
        new TextLabel(QStringLiteral("PDFs importieren, im Posteingang prüfen und mit wenigen "
                                     "Klicks einsortieren. tessora lernt aus jeder Ablage."),
                      TextStyle::body(), Tone::secondary, this);
    description->wrap(Qt::AlignHCenter, noteWidth);
    column->addWidget(description, 0, Qt::AlignHCenter);
    column->addWidget(new TextLabel(AppInfo::copyright(), TextStyle::caption(), Tone::secondary, this), 0,
                      Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* help = new QPushButton(QStringLiteral("Hilfe öffnen"), this);
    help->setObjectName("openHelp");
    buttons->addWidget(help);
    auto* reveal = new QPushButton(QStringLiteral("Bibliothek im Dateimanager zeigen"), this);
    reveal->setObjectName("revealLibraryFolder");
    buttons->addWidget(reveal);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* beta = new TextLabel(
        QStringLiteral("Kostenlose Beta. Bitte legen Sie regelmäßig eine Sicherung Ihrer Bibliothek an."),
        TextStyle::callout(QFont::Medium), Tone::primary, this);
    beta->wrap(Qt::AlignHCenter, noteWidth);
    column->addWidget(beta, 0, Qt::AlignHCenter);
    auto* licenses = new LinkButton(QStringLiteral("Lizenzen"), this);
    licenses->setObjectName("openLicenses");
    column->addWidget(licenses, 0, Qt::AlignHCenter);
    column->addWidget(new TextLabel(QStringLiteral("Ihre Daten bleiben lokal auf diesem Rechner."),
                                    TextStyle::caption(), Tone::secondary, this),
                      0, Qt::AlignHCenter);
    column->addStretch(1);

    // The lambdas read actions_ through this at the time of the click. Passing this as the context
    // object ends the connections when the tab is destroyed.
    connect(help, &QPushButton::clicked, this, [this] { call(actions_.openHelp); });
    connect(reveal, &QPushButton::clicked, this, [this] { revealLibraryFolder(); });
    connect(licenses, &QPushButton::clicked, this, [this] { call(actions_.openLicenses); });
}

// Absent has two sources that callers can't tell apart: no provider was handed in, or the provider
// itself returned nothing.
std::optional<QString> AboutSettingsView::libraryFolder() const {
    return openLibraryFolder_ ? openLibraryFolder_() : std::nullopt;
}

// The action is tested first, so the provider isn't asked when nobody could use its answer.
void AboutSettingsView::revealLibraryFolder() const {
    if (!actions_.revealLibraryFolder) return;
    if (const std::optional<QString> folder = libraryFolder()) actions_.revealLibraryFolder(*folder);
}

}  // namespace tessora
