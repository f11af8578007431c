#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "model/AppState.h"
#include "storage/ClassificationRecords.h"
#include "storage/DocumentRecords.h"

namespace tessora {

// What the document list shows of one document: the type badge's extension, the flag and the name; the
// line with the document's place, the date it was added and its page count; the search snippet; the
// marker of its OCR state; and, in the inbox, the proposed group. A plain value made on the GUI thread
// (the place's name comes from the model); DocumentRowDelegate draws it.
struct DocumentRow {
    enum class Marker {
        none,
        ocrRunning,   // a small spinner
        ocrFailed,    // a filled warning triangle
        ocrPossible,  // the scan symbol: a PDF without a text layer
    };

    qint64 id = 0;
    QString ext;
    bool flagged = false;
    QString name;
    QString location;      // "Papierkorb", "Posteingang" or the group's name
    bool inInbox = false;  // the place is drawn in the warning colour
    QString added;         // the date it was added, "dd.MM.yyyy"
    QString pages;         // "3 S." from two pages on, else empty
    QString snippet;       // the search snippet with its match marks, empty without one
    Marker marker = Marker::none;
    QString markerToolTip;                       // empty without a marker
    std::optional<FilingSuggestion> suggestion;  // only for a document in the inbox

    // The row of a document, with its snippet (empty for none) and the best suggestion known for it.
    static DocumentRow of(const LibraryDocument& document, const AppState& state, const QString& snippet,
                          std::optional<FilingSuggestion> suggestion);

    // "Papierkorb" in the trash, "Posteingang" in the inbox, else the name of its group.
    static QString locationOf(const LibraryDocument& document, const AppState& state);
    // The first rule that holds: status "pending" runs, "failed" failed, a scan that still needs OCR
    // is possible; nothing otherwise.
    static Marker markerOf(const LibraryDocument& document);
};

// A stretch of a search snippet, with or without a match.
struct SnippetPart {
    QString text;
    bool match = false;
    bool operator==(const SnippetPart&) const = default;
};

// The snippet split at its match marks "⟦" and "⟧", which are left out: each opening mark begins a
// match, each closing one ends it; a match left open runs to the end. Empty stretches are dropped.
std::vector<SnippetPart> snippetParts(const QString& snippet);

}  // namespace tessora
