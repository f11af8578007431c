#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessora {

// Which preview shows a stored file, chosen by its extension in any letter case:
//   pdf: "pdf";
//   image: "png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp" and "heic", each where Qt's image
//          plugins can read it (else it counts as unsupported, so that it never waits for a picture);
//   text: "txt", "md", "markdown", "csv", "tsv", "json", "log";
//   unsupported: every other extension, and none.
// May be called on any thread once a QGuiApplication exists.
enum class PreviewKind { pdf, image, text, unsupported };

PreviewKind previewKind(const QString& ext);
// The same where only the reader formats `readableFormats` (as QImageReader names them) are installed.
PreviewKind previewKind(const QString& ext, const QList<QByteArray>& readableFormats);

}  // namespace tessora
