#pragma once

#include <QString>

namespace tessora {

// Which preview shows a stored file, chosen by its extension in any letter case:
//   pdf: "pdf";
//   image: "png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", and "heic" where Qt's image plugins
//          can read it (else it counts as unsupported);
//   text: "txt", "md", "markdown", "csv", "tsv", "json", "log";
//   unsupported: every other extension, and none.
// May be called on any thread once a QGuiApplication exists.
enum class PreviewKind { pdf, image, text, unsupported };

PreviewKind previewKind(const QString& ext);

}  // namespace tessora
