/*
 * Turns one document record into the German texts the inspector shows, keeping no state between
 * calls; an absent document date or page count becomes a dash, while an absent source id drops its
 * row.
 */
#include "ui/detail/DocumentFacts.h"

#include "platform/Unicode.h"
#include "storage/Formatting.h"

namespace tessora::DocumentFacts {

namespace {

const QString dash = QStringLiteral("–");

// Identifiers taken over from another program are long and opaque: their start is enough to tell them
// apart, and the ellipsis always follows, so nobody takes a short one for complete.
QString sourceIDText(const QString& sourceID) {
    // The cut counts user-perceived characters: "ABCDEFGHIJKLMNOP" becomes "ABCDEFGHIJKLM…", and
    // "AB12" becomes "AB12…".
    return unicode::leftGraphemes(sourceID, 13) + QStringLiteral("…");
}

}  // namespace

// A page count of 0 or below counts as unknown, and each source other than exactly "legacy" reads
// as "Import".
std::vector<std::pair<QString, QString>> metadataRows(const LibraryDocument& document) {
    std::vector<std::pair<QString, QString>> rows = {
        {QStringLiteral("Hinzugefügt"), Formatting::date(document.addedAt)},
        {QStringLiteral("Geändert"), Formatting::date(document.modifiedAt)},
        {QStringLiteral("Dokumentdatum"), document.docDate ? Formatting::date(*document.docDate) : dash},
        {QStringLiteral("Seiten"), document.pageCount >= 1 ? QString::number(document.pageCount) : dash},
        {QStringLiteral("Größe"), Formatting::fileSize(document.size)},
        {QStringLiteral("Datei"), document.filename},
        {QStringLiteral("Quelle"), document.source == QLatin1String("legacy")
                                       ? QStringLiteral("Bisherige App")
                                       : QStringLiteral("Import")},
    };
    // Tests presence, not content, so a present but empty id still gets its row.
    if (document.sourceID) rows.emplace_back(QStringLiteral("Quell-ID"), sourceIDText(*document.sourceID));
    return rows;
}

// The rating is not clamped; a cleared one, stored as 0, reads "0 von 5 Sternen".
QString ratingText(qint64 rating) { return QString::number(rating) + QStringLiteral(" von 5 Sternen"); }

bool showsOCRQuality(const LibraryDocument& document) { return document.ocrStatus == QLatin1String("done"); }

std::optional<double> measuredConfidence(const LibraryDocument& document) {
    // Presence is tested before the value is read; a stored 0 counts as not measured, while 0.87
    // is returned unchanged.
    if (document.ocrConfidence && *document.ocrConfidence > 0) return document.ocrConfidence;
    return std::nullopt;
}

QString recognisedCharacters(const LibraryDocument& document) {
    return QString::number(document.charCount) + QStringLiteral(" Zeichen erkannt");
}

}  // namespace tessora::DocumentFacts
