#pragma once

#include <QToolButton>
#include <QWidget>

#include "model/AppState.h"
#include "ui/window/LinkButton.h"
#include "ui/window/TextLabel.h"

namespace tessora {

class SymbolView;

// The foot of the document list: the number of listed documents, and when the list is cut at its
// limit, of how many (and the search text while a search runs), a warning when stored files are missing, a
// button that queues every scan without a text layer for OCR, and, in the inbox, the button that files every
// document whose suggestion is safe enough; while the search text would not fit beside that button's title,
// the button shows its symbol alone, and a search text too long even then is shortened inside its quotes.
// refresh() shows the model's current values. GUI thread only.
class DocumentListFooter : public QWidget {
    Q_OBJECT

public:
    explicit DocumentListFooter(AppState& state, QWidget* parent = nullptr);
    void refresh();

    // "1 Dokument", "0 Dokumente", "2 Dokumente": plain digits, the singular for exactly one.
    static QString countText(qint64 count);
    // The count of a list cut at its limit: "1000 von 4321 Dokumenten" with the scope's `total`;
    // without one (a search, whose further hits are not counted) "mehr als 200 Treffer".
    static QString cutCountText(qint64 listed, std::optional<qint64> total);
    // The count's tooltip on a cut list or `search`: how to reach the documents not listed.
    static QString cutHint(qint64 listed, bool search);
    // "1 Datei fehlen", "3 Dateien fehlen".
    static QString missingText(qint64 count);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColours();
    void fitFilingButton();

    AppState& state_;
    TextLabel* count_ = nullptr;
    TextLabel* search_ = nullptr;
    QWidget* missing_ = nullptr;
    SymbolView* missingIcon_ = nullptr;
    TextLabel* missingText_ = nullptr;
    QToolButton* scans_ = nullptr;
    LinkButton* fileConfident_ = nullptr;
    int titledButtonWidth_ = 0;  // the filing button's width with its title
};

}  // namespace tessora
