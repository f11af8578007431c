#include "ui/detail/PreviewKind.h"

#include <QImageReader>
#include <QSet>

namespace tessora {

namespace {

// Asked once: the plugins do not change while the application runs.
bool canReadHEIC() {
    static const bool readable = [] {
        const QList<QByteArray> formats = QImageReader::supportedImageFormats();
        return formats.contains("heic") || formats.contains("heif");
    }();
    return readable;
}

}  // namespace

PreviewKind previewKind(const QString& ext) {
    static const QSet<QString> images = {"png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp"};
    static const QSet<QString> texts = {"txt", "md", "markdown", "csv", "tsv", "json", "log"};
    const QString lower = ext.toLower();
    if (lower == u"pdf") return PreviewKind::pdf;
    if (images.contains(lower) || (lower == u"heic" && canReadHEIC())) return PreviewKind::image;
    if (texts.contains(lower)) return PreviewKind::text;
    return PreviewKind::unsupported;
}

}  // namespace tessora
