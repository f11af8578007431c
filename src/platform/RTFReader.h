#pragma once

#include <QIODevice>
#include <QString>
#include <optional>

namespace tessora::RTFReader {

// The plain characters of an RTF document read from `input`: control words are applied or
// dropped, the font, colour and style tables, the document information, pictures, headers,
// footers and every "\*" destination are left out, paragraph and line ends become line feeds,
// tabs and table cells tabs, "\'hh" is decoded through the document's code page ("\ansicpgN",
// Windows-1252 by default) and "\uN" with its "\ucN" replacement count.
// Absent when the data does not start with "{\rtf" or is damaged: the data ending inside the
// document's group, a binary run longer than the data, or groups nested deeper than any real
// document nests them. Reading stops once `maxUnits`
// UTF-16 code units of text have been produced; the text so far is returned.
std::optional<QString> plainText(QIODevice& input, qsizetype maxUnits);

}  // namespace tessora::RTFReader
