#include "ui/help/HelpStyle.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QWidget>

namespace tessora::helpstyle {

namespace {

// Relative to the application font, which the desktop sets for body text.
qreal scale(TextStyle style) {
    switch (style) {
        case TextStyle::caption:
            return 0.85;
        case TextStyle::callout:
        case TextStyle::body:
            return 1.0;
        case TextStyle::title3:
            return 1.25;
        case TextStyle::largeTitle:
            return 2.0;
    }
    return 1.0;
}

}  // namespace

QFont font(TextStyle style, QFont::Weight weight) {
    QFont result = QApplication::font();
    if (result.pointSizeF() > 0)
        result.setPointSizeF(result.pointSizeF() * scale(style));
    else
        result.setPixelSize(qRound(result.pixelSize() * scale(style)));
    result.setWeight(weight);
    return result;
}

QColor secondary(const QWidget& widget) { return widget.palette().color(QPalette::PlaceholderText); }

QColor tint(const QWidget& widget) { return widget.palette().color(QPalette::Highlight); }

QColor warningColour() { return QColor::fromRgbF(0.58f, 0.28f, 0.0f); }

QIcon icon(const QString& symbol) {
    // Breeze names first, then the freedesktop names other themes carry.
    static const QHash<QString, QStringList> names = {
        {"flag.checkered", {"flag", "emblem-default"}},
        {"folder", {"folder"}},
        {"macwindow", {"window", "view-dual", "window-new"}},
        {"tray.and.arrow.down", {"document-import", "folder-download", "go-down"}},
        {"wand.and.stars", {"tools-wizard", "system-run"}},
        {"tag", {"tag", "bookmark-new"}},
        {"magnifyingglass", {"edit-find", "system-search"}},
        {"text.viewfinder", {"scanner", "document-scan"}},
        {"trash", {"user-trash"}},
        {"externaldrive", {"drive-harddisk"}},
        {"arrow.down.doc", {"document-import", "document-open"}},
        {"gearshape", {"configure", "preferences-system"}},
        {"keyboard", {"input-keyboard"}},
        {"questionmark.diamond", {"help-faq", "dialog-question"}},
        {"info.circle", {"help-about", "dialog-information"}},
        {"chevron.left", {"go-previous"}},
        {"chevron.right", {"go-next"}},
        {"lightbulb", {"help-hint", "dialog-information"}},
        {"exclamationmark.triangle", {"dialog-warning"}},
    };
    for (const QString& name : names.value(symbol))
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return {};
}

QPixmap tintedSymbol(const QString& symbol, int size, const QColor& colour, qreal devicePixelRatio) {
    const QIcon source = icon(symbol);
    if (source.isNull()) return {};
    QPixmap pixmap = source.pixmap(QSize(size, size), devicePixelRatio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

}  // namespace tessora::helpstyle
