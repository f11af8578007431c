/*
 * Turns a library document into the plain values a list row is drawn from, and cuts search
 * snippets into matched and unmatched stretches. DocumentRow::of copies the record's fields and
 * gets the place and the OCR marker from locationOf and markerOf. The snippet passes through with
 * its marks still inside; DocumentRowDelegate calls snippetParts when it measures or draws the
 * row.
 */
#include "ui/window/DocumentRow.h"

#include "storage/Formatting.h"

namespace tessora {

DocumentRow DocumentRow::of(const LibraryDocument& document, const AppState& state, const QString& snippet,
                            std::optional<FilingSuggestion> suggestion) {
    DocumentRow row;
    row.id = document.id;
    row.ext = document.ext;
    row.flagged = document.flagged;
    row.name = document.name;
    row.location = locationOf(document, state);
    row.inInbox = document.state == DocumentState::inbox;
    row.added = Formatting::date(document.addedAt);
    // For a count below 2 the text stays empty, and the delegate then drops the second separator
    // too.
    if (document.pageCount >= 2) row.pages = QString::number(document.pageCount) + QStringLiteral(" S.");
    row.snippet = snippet;
    row.marker = markerOf(document);
    switch (row.marker) {
        case Marker::none:
            break;
        case Marker::ocrRunning:
            row.markerToolTip = QStringLiteral("OCR läuft");
            break;
        case Marker::ocrFailed:
            row.markerToolTip = QStringLiteral("OCR fehlgeschlagen: ") + document.ocrError;
            break;
        case Marker::ocrPossible:
            row.markerToolTip = QStringLiteral("Keine Textebene – OCR möglich");
            break;
    }
    // Dropped outside the inbox, so the delegate can draw a chip whenever a suggestion is set,
    // without checking the state.
    if (row.inInbox) row.suggestion = std::move(suggestion);
    return row;
}

QString DocumentRow::locationOf(const LibraryDocument& document, const AppState& state) {
    switch (document.state) {
        case DocumentState::trash:
            return QStringLiteral("Papierkorb");
        case DocumentState::inbox:
            return QStringLiteral("Posteingang");
        case DocumentState::filed:
            break;
    }
    return state.folderName(document.folderID);
}

DocumentRow::Marker DocumentRow::markerOf(const LibraryDocument& document) {
    // The stored status is tested before needsOCR(), so a pending or failed document never gets
    // the scan symbol.
    if (document.ocrStatus == QLatin1String("pending")) return Marker::ocrRunning;
    if (document.ocrStatus == QLatin1String("failed")) return Marker::ocrFailed;
    if (document.needsOCR()) return Marker::ocrPossible;
    return Marker::none;
}

std::vector<SnippetPart> snippetParts(const QString& snippet) {
    std::vector<SnippetPart> parts;
    QString text;
    bool match = false;
    const auto close = [&] {
        if (!text.isEmpty()) parts.push_back({text, match});
        text.clear();
    };
    for (const QChar c : snippet) {
        if (c == QChar(0x27E6) || c == QChar(0x27E7)) {
            // Must run before match changes, because it stores the collected text under the old
            // flag: "ab⟦cd⟧e" gives "ab" plain, "cd" as match, "e" plain.
            close();
            match = c == QChar(0x27E6);
        } else {
            text.append(c);
        }
    }
    // No mark follows the last stretch, so without this call the "e" above would be lost.
    close();
    return parts;
}

}  // namespace tessora
