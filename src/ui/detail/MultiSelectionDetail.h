#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "model/AppState.h"
#include "storage/DocumentRecords.h"

namespace tessora {

class TextLabel;

// The detail column while several documents are selected: how many, that they are only the listed ones
// when they are the whole of a list cut at its limit, one of them named as an example, the menu "Alle ablegen
// in …" and "In den Papierkorb". Both actions work on the model's selection at the moment of the click, not
// on the documents shown; the model reports nothing for documents it skips. The model must outlive the pane.
// GUI thread only.
class MultiSelectionDetail : public QWidget {
    Q_OBJECT

public:
    MultiSelectionDetail(AppState& state, const std::vector<LibraryDocument>& documents,
                         QWidget* parent = nullptr);

    // The column's fresh list of the selected documents, in list order.
    void setDocuments(const std::vector<LibraryDocument>& documents);

    // "2 Dokumente ausgewählt": always the plural, as the pane is shown for two or more.
    static QString headline(size_t count);
    // "z. B. „Rechnung“" for the first document; empty for none.
    static QString example(const std::vector<LibraryDocument>& documents);

private:
    AppState& state_;
    TextLabel* headline_;
    TextLabel* cutNote_;
    TextLabel* example_;
};

}  // namespace tessora
