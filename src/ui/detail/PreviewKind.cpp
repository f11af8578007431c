/*
 * Chooses the preview by looking the extension up in fixed tables; the file itself is never
 * opened. The one-argument form passes on the formats installed, while the other takes them from
 * the caller.
 */
#include "ui/detail/PreviewKind.h"

#include <QHash>
#include <QImageReader>
#include <QSet>

namespace tessora {

namespace {

// Asked once: the plugins do not change while the application runs.
const QList<QByteArray>& installedFormats() {
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats;
}

// The image extensions with the names of the reader formats that decode them.
const QHash<QString, QList<QByteArray>>& imageFormats() {
    static const QHash<QString, QList<QByteArray>> formats = {
        {"png", {"png"}},   {"jpg", {"jpeg", "jpg"}},  {"jpeg", {"jpeg", "jpg"}}, {"tif", {"tiff", "tif"}},
        {"tiff", {"tiff", "tif"}}, {"gif", {"gif"}}, {"bmp", {"bmp"}},         {"heic", {"heic", "heif"}},
    };
    return formats;
}

}  // namespace

PreviewKind previewKind(const QString& ext, const QList<QByteArray>& readableFormats) {
    static const QSet<QString> texts = {"txt", "md", "markdown", "csv", "tsv", "json", "log"};
    // The tables hold lower case only, so "PDF" is compared as "pdf".
    const QString lower = ext.toLower();
    if (lower == u"pdf") return PreviewKind::pdf;
    if (const auto image = imageFormats().constFind(lower); image != imageFormats().constEnd()) {
        // One readable name is enough: "heic" with only "heif" in the list is still an image. An
        // image extension without a reader ends as unsupported just below and is not tried as
        // text.
        for (const QByteArray& format : *image)
            if (readableFormats.contains(format)) return PreviewKind::image;
        return PreviewKind::unsupported;
    }
    if (texts.contains(lower)) return PreviewKind::text;
    return PreviewKind::unsupported;
}

PreviewKind previewKind(const QString& ext) { return previewKind(ext, installedFormats()); }

}  // namespace tessora
