#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "storage/DocumentRecords.h"

// What the inspector shows of a document's stored values, as texts: the rows of its "Metadaten"
// section, the rating line and the figures of its "OCR-Qualität" section. Any thread.
namespace tessora::DocumentFacts {

// Label and value of each row, in order: "Hinzugefügt", "Geändert", "Dokumentdatum", "Seiten",
// "Größe", "Datei", "Quelle", and "Quell-ID" only for a document with a source id.
std::vector<std::pair<QString, QString>> metadataRows(const LibraryDocument& document);

// "3 von 5 Sternen".
QString ratingText(qint64 rating);

// Whether the "OCR-Qualität" section shows: the OCR status is exactly "done".
bool showsOCRQuality(const LibraryDocument& document);
// The measured confidence when there is one above 0; otherwise the section shows its note.
std::optional<double> measuredConfidence(const LibraryDocument& document);
// "1234 Zeichen erkannt".
QString recognisedCharacters(const LibraryDocument& document);

// The longest text the inspector displays of a document's stored text, in user-perceived characters.
inline constexpr qsizetype displayedTextLimit = 80000;

}  // namespace tessora::DocumentFacts
