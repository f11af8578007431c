#pragma once

#include <QString>
#include <QStringView>

namespace tessora::HTMLText {

// The readable text of an HTML page: tags are dropped together with the contents of scripts,
// styles and the title, block elements and <br> become line breaks, table cells are separated
// by tabs, white space is collapsed outside <pre>, and character references are decoded.
// Stops once `maxUnits` UTF-16 code units of text have been produced.
QString plainText(QStringView html, qsizetype maxUnits);

}  // namespace tessora::HTMLText
