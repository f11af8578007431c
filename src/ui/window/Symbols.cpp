// Icons come from the user's freedesktop theme first, so tessora looks like the rest of the desktop.
// Breeze (Debian's breeze-icon-theme) stands behind it twice: as the theme where the platform names
// none, and as plain icon folders for the names another theme lacks.
#include "ui/window/Symbols.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#include "ui/window/Color.h"

namespace tessora::Symbols {

namespace {

// Breeze's drawings are dark on light; on a dark palette its dark variant takes their place.
QString breezeTheme() {
    return Color::isDark(QGuiApplication::palette()) ? QStringLiteral("breeze-dark")
                                                     : QStringLiteral("breeze");
}

// Breeze's folders, most specific first: the action icons before places, status and the rest, and the
// 22-pixel drawings before the other sizes.
const char* const breezeContexts[] = {"actions", "places", "status",     "devices",    "mimetypes",
                                      "emblems", "apps",   "categories", "preferences"};
const char* const breezeSizes[] = {"22", "16", "32", "48", "64"};

QStringList iconFolders() {
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = QDir::cleanPath(data + QStringLiteral("/icons"));
        if (QDir(folder).exists() && !folders.contains(folder)) folders.append(folder);
    }
    return folders;
}

// From this saturation on a drawing counts as coloured; below it, as monochrome.
constexpr float colouredSaturation = 0.3f;

// The highest saturation of the drawing's visible pixels.
float strongestSaturation(const QImage& image) {
    float strongest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0) strongest = std::max(strongest, pixel.hsvSaturationF());
        }
    return strongest;
}

bool coloured(const QPixmap& pixmap) {
    return strongestSaturation(pixmap.toImage().convertToFormat(QImage::Format_ARGB32)) >= colouredSaturation;
}

// Themes draw the large sizes of many icons in full colour and only the small ones as monochrome line
// art. For a monochrome drawing at `side` pixels the small drawing is scaled up; absent when there is
// none.
std::optional<QPixmap> monochromeDrawing(const QIcon& icon, int side, qreal devicePixelRatio) {
    for (const int small : {22, 16}) {
        if (small >= side) continue;
        QPixmap pixmap = icon.pixmap(QSize(small, small), devicePixelRatio * side / small);
        if (pixmap.isNull() || coloured(pixmap)) continue;
        const int pixels = qRound(side * devicePixelRatio);
        if (pixmap.width() != pixels)
            pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    return std::nullopt;
}

// A filled symbol in one colour shows its inner mark (a check, an exclamation mark) cut out of the
// shape. Themes draw such symbols as coloured emblems with the mark in white, so in a coloured drawing
// light pixels lose their opacity as they lose their colour, white ones all of it; dark and coloured
// parts stay. A drawing without colour (any monochrome icon, light or dark) is left whole.
void cutOutWhiteMarks(QImage& image) {
    const float strongest = strongestSaturation(image);
    if (strongest < colouredSaturation) return;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor pixel = image.pixelColor(x, y);
            const float pale = 1 - std::min(1.0f, pixel.hsvSaturationF() / strongest);
            const float light = std::clamp((pixel.valueF() - 0.5f) / 0.5f, 0.0f, 1.0f);
            pixel.setAlphaF(pixel.alphaF() * (1 - pale * light));
            image.setPixelColor(x, y, pixel);
        }
}

}  // namespace

const std::vector<std::pair<QString, QString>>& table() {
    static const std::vector<std::pair<QString, QString>> symbols = {
        {"app.badge", "application-x-executable"},
        {"arrow.down.doc", "download"},
        {"arrow.down.doc.fill", "download"},
        {"arrow.left.and.right", "zoom-fit-width"},
        {"arrow.turn.down.right", "arrow-right"},
        {"arrow.uturn.backward", "edit-undo"},
        {"book", "view-readermode"},
        {"bookmark", "bookmarks"},
        {"checkmark", "dialog-ok"},
        {"checkmark.circle.fill", "emblem-success"},
        {"chevron.left", "go-previous"},
        {"chevron.right", "go-next"},
        {"chevron.up.chevron.down", "go-down"},
        {"clock", "document-open-recent"},
        {"clock.arrow.circlepath", "view-history"},
        {"cylinder.split.1x2", "server-database"},
        {"doc.badge.plus", "document-new"},
        {"doc.on.doc", "document-multiple"},
        {"doc.text", "text-x-generic"},
        {"ellipsis.circle", "overflow-menu"},
        {"exclamationmark.triangle", "data-warning"},
        {"exclamationmark.triangle.fill", "emblem-warning"},
        {"externaldrive", "drive-harddisk"},
        {"flag", "flag"},
        {"flag.checkered", "flag-green"},
        {"flag.fill", "flag"},
        {"folder", "folder"},
        {"folder.badge.gearshape", "folder-sync"},
        {"folder.badge.plus", "folder-new"},
        {"gearshape", "configure"},
        {"highlighter", "draw-highlight"},
        {"info.circle", "help-about"},
        {"keyboard", "input-keyboard"},
        {"lightbulb", ""},  // no theme names a light bulb: a drawing of its own
        {"lock.shield", "security-high"},
        {"macwindow", "window"},
        {"magnifyingglass", "edit-find"},
        {"minus.magnifyingglass", "zoom-out"},
        {"note.text", "note"},
        {"number", "tag"},
        {"plus", "list-add"},
        {"plus.magnifyingglass", "zoom-in"},
        {"questionmark.circle", "help-contents"},
        {"questionmark.diamond", "question"},
        {"sidebar.trailing", "sidebar-expand-right"},
        {"square.and.arrow.down", "document-import"},
        {"square.stack.3d.up", "edit-select-all"},
        {"star", "rating-unrated"},
        {"star.fill", "rating"},
        {"stop.circle", "process-stop"},
        {"tag", "tag"},
        {"text.badge.checkmark", "task-complete"},
        {"text.magnifyingglass", "edit-find"},
        {"text.viewfinder", "document-scan"},
        {"trash", "user-trash"},
        {"tray", "mail-folder-inbox"},
        {"tray.and.arrow.down", "mail-receive"},
        {"wand.and.stars", "tools-wizard"},
        {"xmark", "window-close"},
        {"xmark.circle.fill", "window-close"},
    };
    return symbols;
}

QString themeName(const QString& symbol) {
    static const QHash<QString, QString> bySymbol = [] {
        QHash<QString, QString> names;
        for (const auto& [name, icon] : table()) names.insert(name, icon);
        return names;
    }();
    return bySymbol.value(symbol);
}

QIcon icon(const QString& symbol) {
    const QString bundled = QStringLiteral(":/tessora/symbols/") + symbol + QStringLiteral(".svg");
    if (QFile::exists(bundled)) return QIcon(bundled);
    const QString name = themeName(symbol);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

QPixmap tinted(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio) {
    const QIcon source = icon(symbol);
    if (source.isNull()) return {};
    const int side = qMax(1, qRound(size));
    QPixmap pixmap = source.pixmap(QSize(side, side), devicePixelRatio);
    if (pixmap.isNull()) return {};
    const bool filled = symbol.endsWith(QLatin1String(".fill"));
    // Tinting a coloured drawing would fill every visible pixel: the shape's inner lines would vanish
    // into a solid blot. It takes the theme's monochrome drawing, else it keeps its own colours.
    if (!filled && coloured(pixmap)) {
        const std::optional<QPixmap> monochrome = monochromeDrawing(source, side, devicePixelRatio);
        if (!monochrome) return pixmap;
        pixmap = *monochrome;
    }
    if (filled) {
        const qreal ratio = pixmap.devicePixelRatio();
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        cutOutWhiteMarks(image);
        pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
    }
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    painter.end();
    return pixmap;
}

void installIconTheme() {
    const QStringList folders = iconFolders();
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder : folders)
        if (!searchPaths.contains(folder)) searchPaths.append(folder);
    QIcon::setThemeSearchPaths(searchPaths);

    const QString breeze = breezeTheme();
    QIcon::setFallbackThemeName(breeze);
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(breeze);

    QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    for (const QString& folder : folders)
        for (const char* size : breezeSizes)
            for (const char* context : breezeContexts) {
                const QString path =
                    folder + '/' + breeze + '/' + QLatin1String(context) + '/' + QLatin1String(size);
                if (QDir(path).exists() && !fallbackPaths.contains(path)) fallbackPaths.append(path);
            }
    QIcon::setFallbackSearchPaths(fallbackPaths);
}

}  // namespace tessora::Symbols
