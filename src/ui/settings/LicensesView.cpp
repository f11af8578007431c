#include "ui/settings/LicensesView.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QScrollArea>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "storage/AppInfo.h"
#include "ui/settings/Divider.h"
#include "ui/window/SingleWindow.h"
#include "ui/window/TextLabel.h"
#include "ui/window/TextStyle.h"

namespace tessora {

namespace {

using Tone = TextLabel::Tone;

struct Section {
    QString title;
    QStringList lines;
    QString link = {};  // a web page shown under the lines, absent when empty
};

// The sections below tessora's own licence, each followed by a divider.
const QList<Section>& sections() {
    static const QList<Section> all = {
        {QStringLiteral("SQLite"),
         {QStringLiteral(
              "Public Domain. tessora nutzt die von Debian bereitgestellte Systembibliothek libsqlite3 "
              "für die lokale Datenbank."),
          QStringLiteral("Die Datenbank bleibt eine normale SQLite-Datei und ist ohne tessora lesbar.")},
         QStringLiteral("https://www.sqlite.org/copyright.html")},
        {QStringLiteral("OCR mit Tesseract"),
         {QStringLiteral("Die Texterkennung nutzt die Bibliothek Tesseract mit ihren Sprachdaten für Deutsch "
                         "und Englisch. Sie läuft vollständig auf dem Rechner, ohne Cloud oder externen "
                         "OCR-Dienst."),
          QStringLiteral("Tesseract und seine Sprachdaten sind Pakete von Debian und keine eingebettete "
                         "Fremdsoftware; sie stehen unter der Apache License 2.0 (Apache-2.0).")}},
        {QStringLiteral("Qt 6"),
         {QStringLiteral("LGPL-3.0. tessora nutzt die von Debian bereitgestellten Qt-Bibliotheken für seine "
                         "Fenster und Bedienelemente und für die Arbeit im Hintergrund."),
          QStringLiteral("Sie werden nicht in tessora gebündelt und lassen sich gegen eigene Fassungen "
                         "austauschen.")}},
        {QStringLiteral("poppler"),
         {QStringLiteral("GPL-2.0-or-later. tessora nutzt die von Debian bereitgestellte Bibliothek poppler, "
                         "um PDF-Dateien anzuzeigen, ihren Text zu lesen und ihre Seiten für die "
                         "Texterkennung zu zeichnen."),
          QStringLiteral(
              "Ihretwegen steht tessora als Ganzes unter der GNU General Public License, Version 3 "
              "oder später.")}},
        {QStringLiteral("qpdf"),
         {QStringLiteral("Apache-2.0. tessora nutzt die von Debian bereitgestellte Bibliothek qpdf, um "
                         "gescannte PDF-Dateien mit ihrer unsichtbaren Textebene neu zu schreiben.")}},
        {QStringLiteral("OpenSSL"),
         {QStringLiteral("Apache-2.0. tessora nutzt die von Debian bereitgestellte Bibliothek libcrypto aus "
                         "OpenSSL für die SHA-256-Prüfsummen, an denen es doppelte Dateien erkennt, und für "
                         "die Prüfung signierter Versionslisten.")}},
        {QStringLiteral("libzip"),
         {QStringLiteral(
             "BSD-3-Clause. tessora nutzt die von Debian bereitgestellte Bibliothek libzip, um den "
             "Text von Word- und OpenDocument-Dateien zu lesen.")}},
        {QStringLiteral("Breeze-Symbole"),
         {QStringLiteral(
              "LGPL-3.0. Symbole, die das Symbolthema der Arbeitsumgebung nicht hat, zeigt tessora "
              "aus den Breeze-Symbolen von KDE, die Debian bereitstellt."),
          QStringLiteral("Sie werden nicht in tessora gebündelt.")}},
        {QStringLiteral("BrakkaMarke 1.0"),
         {QStringLiteral(
             "Die gemeinsame Brakka-Vorlage ist eigene Arbeit der Entwickler von tessora und wird "
             "in derselben Form für alle Brakka-Apps verwendet.")}},
    };
    return all;
}

// The address without its scheme, opening the page in the default browser.
QLabel* linkLabel(const QString& address, QWidget* parent) {
    auto* link = new QLabel(parent);
    link->setObjectName("link");
    link->setTextFormat(Qt::RichText);
    const QString title = QUrl(address).toString(QUrl::RemoveScheme).mid(2);
    link->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), title.toHtmlEscaped()));
    link->setFont(TextStyle::caption());
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return link;
}

TextLabel* wrapped(const QString& text, const QFont& font, Tone tone, QWidget* parent) {
    auto* label = new TextLabel(text, font, tone, parent);
    label->wrap(Qt::AlignLeft);
    return label;
}

void addSection(QVBoxLayout* column, const QString& title, const QStringList& lines, QWidget* parent) {
    auto* section = new QVBoxLayout;
    section->setSpacing(7);
    auto* heading = new TextLabel(title, TextStyle::headline(), Tone::primary, parent);
    heading->setObjectName("sectionTitle");
    section->addWidget(heading);
    for (const QString& line : lines)
        section->addWidget(wrapped(line, TextStyle::callout(), Tone::secondary, parent));
    column->addLayout(section);
}

}  // namespace

QString LicensesView::defaultLicenseTextPath() { return QStringLiteral("/usr/share/common-licenses/GPL-3"); }

QString LicensesView::readLicenseText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

LicensesView::LicensesView(const QString& licenseTextPath, QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Lizenzen"));
    setMinimumSize(640, 480);
    resize(700, 540);

    auto* page = new QWidget;
    // The column is at most 720 wide with its margins; the scroll area centres it in a wider window.
    page->setMaximumWidth(720);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(34, 34, 34, 34);
    column->setSpacing(24);

    column->addWidget(
        new TextLabel(QStringLiteral("Lizenzen"), TextStyle::largeTitle(QFont::Bold), Tone::primary, page));
    column->addWidget(
        wrapped(QStringLiteral("tessora steht als Ganzes unter der GNU General Public License, "
                               "Version 3 oder später. Es nutzt die freien Bibliotheken Qt, poppler, "
                               "qpdf, Tesseract, OpenSSL, libzip und SQLite sowie die "
                               "Breeze-Symbole, die Debian bereitstellt, und bündelt keine davon."),
                TextStyle::callout(), Tone::secondary, page));

    addSection(
        column, QStringLiteral("GNU General Public License, Version 3"),
        {QStringLiteral("tessora ist freie Software: Sie dürfen es unter den Bedingungen der GNU General "
                        "Public License, wie von der Free Software Foundation veröffentlicht, weitergeben "
                        "und verändern, entweder gemäß Version 3 der Lizenz oder (nach Ihrer Wahl) jeder "
                        "späteren Version. tessora wird ohne jede Gewährleistung bereitgestellt. Es folgt "
                        "der Wortlaut der Lizenz.")},
        page);
    auto* license = wrapped({}, TextStyle::monospaced(TextStyle::caption()), Tone::primary, page);
    license->setObjectName("licenseText");
    license->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    licenseText_ = license;
    column->addWidget(license);
    column->addWidget(makeDivider(page));

    for (const Section& section : sections()) {
        addSection(column, section.title, section.lines, page);
        if (!section.link.isEmpty()) column->addWidget(linkLabel(section.link, page));
        column->addWidget(makeDivider(page));
    }
    column->addWidget(wrapped(AppInfo::line(), TextStyle::caption(), Tone::secondary, page));

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->setWidget(page);
    page->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        licenseText_->setText(watcher->result());
        licenseTextLoaded_ = true;
        watcher->deleteLater();
        emit licenseTextLoaded();
    });
    watcher->setFuture(QtConcurrent::run(&LicensesView::readLicenseText, licenseTextPath));
}

bool LicensesView::eventFilter(QObject* watched, QEvent* event) {
    // The scroll area sizes the page when the viewport changes, not when the page's content grows (the
    // licence text arrives, the font changes): it measures the page again whenever the page's layout
    // is asked to follow its content.
    if (watched == scroll_->widget() && event->type() == QEvent::LayoutRequest) {
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(scroll_, &request);
    }
    return QWidget::eventFilter(watched, event);
}

LicensesView* showLicensesWindow() {
    static QPointer<LicensesView> window;
    return showSingleWindow(window, [] { return new LicensesView; });
}

}  // namespace tessora
